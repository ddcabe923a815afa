#pragma once
// A diagnostic panel: shows an error's type, source, message and stack trace, and can run an
// action and show any error it raises instead of passing it on. Main thread only.

#include <exception>
#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Text;
}

class ErrorView : public engine::Component {
    ENGINE_COMPONENT(ErrorView)
public:
    // Editor fields.
    engine::Ref<engine::GameObject> viewParent;
    engine::Ref<engine::Text> errorType;
    engine::Ref<engine::Text> errorSource;
    engine::Ref<engine::Text> errorMessage;
    engine::Ref<engine::Text> errorStackTrace;

    // The remembered view, else an active one of the loaded scenes; may be nullptr.
    static ErrorView* Instance();

    void Show(const std::exception& error);
    // Any error, also one that is not a std::exception (its type still shows).
    void Show(std::exception_ptr error);
    void Hide();
    // Runs action (nothing when empty); an error it raises is shown, not passed on.
    void TryCatch(const std::function<void()>& action);

    void Describe(nlohmann::json& out) const override;

private:
    void show(const std::string& type, const std::string& source, const std::string& message);

    static engine::Ref<ErrorView> instance_;
};
