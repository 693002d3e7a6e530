#pragma once

namespace hero {

// How a controller that lives with its scene (a scene's controller, the hub's popups, the message
// popup) publishes itself for other code: the newest one made is `Instance`, and it is cleared
// when that one is destroyed, so a stale pointer never outlives its scene. Services that outlive
// scenes use PersistentService instead.
//
//     class TitleScene : public Behaviour, public SceneInstance<TitleScene> {
//         void Awake() override { ClaimInstance(); }
//         void OnDestroy() override { ReleaseInstance(); }
//     };
template <class T>
class SceneInstance {
public:
    static inline T* Instance = nullptr;

protected:
    SceneInstance() = default;
    // Call in Awake (or wherever the controller is set up).
    void ClaimInstance() { Instance = static_cast<T*>(this); }
    // Call in OnDestroy.
    void ReleaseInstance() {
        if (Instance == static_cast<T*>(this))
            Instance = nullptr;
    }
};

} // namespace hero
