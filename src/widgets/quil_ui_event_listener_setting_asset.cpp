/*
 * Gives the settings their starting values and registers them as a script type. Default() hands
 * out one shared instance kept in _default, so a change made through that instance reaches
 * everyone who holds it.
 */
#include "widgets/quil_ui_event_listener_setting_asset.h"

#include "engine/object.h"
#include "engine/type_registry.h"

namespace EngineBridge::UI {

using Asset = QuilUIEventListenerSettingAsset;

ENGINE_REGISTER_TYPE(QuilUIEventListenerSettingAsset, "EngineBridge.UI.QuilUIEventListenerSettingAsset") {
    type.Base<engine::ScriptableObject>()
        .NoConstructor()
        .Field("FPS", &Asset::FPS)
        .Field("ClickDistanceThreshold", &Asset::ClickDistanceThreshold)
        .Field("ClickTimeThreshold", &Asset::ClickTimeThreshold)
        .Field("LongPressDistanceThreshold", &Asset::LongPressDistanceThreshold)
        .Field("LongPressTimeThreshold", &Asset::LongPressTimeThreshold)
        .Field("SwingDistanceThreshold", &Asset::SwingDistanceThreshold)
        .Field("SwingTimeThreshold", &Asset::SwingTimeThreshold)
        .StaticField("_default", &Asset::_default)
        .StaticProperty("Default", [] { return Asset::Default(); });
}

// At 60 ticks per second a tick lasts about 16.7 ms, so 150 ms spans nine ticks and 200 ms twelve.
QuilUIEventListenerSettingAsset::QuilUIEventListenerSettingAsset()
    : FPS(60),
      ClickDistanceThreshold(50),
      ClickTimeThreshold(150),
      LongPressDistanceThreshold(50),
      LongPressTimeThreshold(200),
      SwingDistanceThreshold(80),
      SwingTimeThreshold(600) {}

std::shared_ptr<QuilUIEventListenerSettingAsset> QuilUIEventListenerSettingAsset::Default() {
    // The pointer can still be set after the asset was destroyed, so both tests are needed.
    if (!_default || _default->IsDestroyed()) _default = engine::New<QuilUIEventListenerSettingAsset>();
    return _default;
}

}  // namespace EngineBridge::UI
