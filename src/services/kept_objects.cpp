#include "services/kept_objects.h"

#include <algorithm>
#include <vector>

void KeepUntilDestroyed(std::shared_ptr<engine::Object> object) {
    static std::vector<std::shared_ptr<engine::Object>>* kept = new std::vector<std::shared_ptr<engine::Object>>();
    if (!object) return;
    // Dropping the destroyed ones on each addition keeps the list as long as the living objects.
    std::erase_if(*kept, [](const std::shared_ptr<engine::Object>& o) { return o->IsDestroyed(); });
    kept->push_back(std::move(object));
}
