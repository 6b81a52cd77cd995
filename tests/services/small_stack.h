// Runs a function on a thread with a small call stack, so that a walk recursing once per level of a
// deep structure overflows it instead of passing by luck.
#pragma once

#include <pthread.h>

#include <exception>
#include <functional>
#include <stdexcept>

inline void RunOnSmallStack(const std::function<void()>& fn, size_t stackBytes = 512 * 1024) {
    struct Job {
        const std::function<void()>* fn;
        std::exception_ptr error;
    } job{&fn, nullptr};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_t thread;
    auto body = [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        try {
            (*j->fn)();
        } catch (...) {
            j->error = std::current_exception();
        }
        return nullptr;
    };
    if (pthread_create(&thread, &attr, body, &job) != 0) throw std::runtime_error("pthread_create failed");
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
    if (job.error) std::rethrow_exception(job.error);
}
