// A logging HTTP GET that nothing in the host calls: the response is written to the console.
#pragma once

#include <functional>
#include <string>

#include "services/component_singleton.h"

class WebManager : public services::ComponentSingleton<WebManager> {
public:
    using TextCallback = std::function<void(std::string)>;

    // Fetches `url` on a worker thread, waits for it frame by frame and writes the request's error
    // text and the received text to the console as warnings. `callback` is kept but never called.
    void Get(const std::string& url, TextCallback callback);

private:
    static engine::Routine GetRoutine(std::string url);
};
