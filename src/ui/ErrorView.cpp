/*
 * Turns an exception into text and shows it on a panel. Every route ends in the private show: a
 * std::exception arrives there with its demangled dynamic type, its module and what(), an
 * exception_ptr is rethrown first to find out which kind it holds, and TryCatch feeds in whatever
 * its action throws. Labels and panel are optional, so an unset one is skipped.
 */
#include "ui/ErrorView.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <typeinfo>

#include "platform/core/Engine.h"
#include "platform/ui/Text.h"
#include "ui/SceneInstance.h"

engine::Ref<ErrorView> ErrorView::instance_;

namespace {

std::string demangled(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence free as the deleter; if it fails, the raw
    // type name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// The module (program or shared library) that defines the error's type: where it comes from.
std::string moduleOf(const std::type_info& type) {
    Dl_info info{};
    if (dladdr(static_cast<const void*>(&type), &info) && info.dli_fname && *info.dli_fname)
        return std::filesystem::path(info.dli_fname).filename().string();
    return "";
}

void setText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (label) label->text = text;
}

}  // namespace

ErrorView* ErrorView::Instance() { return FindSceneInstance(instance_); }

void ErrorView::Show(const std::exception& error) {
    const std::type_info& type = typeid(error);
    show(demangled(type), moduleOf(type), error.what());
}

void ErrorView::Show(std::exception_ptr error) {
    // Rethrowing a null exception_ptr is undefined, so null ends here and leaves the panel as it
    // was.
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Show(e);
    } catch (...) {
        // Inside catch (...) the ABI still knows the thrown type, so a thrown 42 shows as int with
        // an empty message. Null means a foreign exception.
        const std::type_info* type = abi::__cxa_current_exception_type();
        show(type ? demangled(*type) : "unknown", type ? moduleOf(*type) : "", "");
    }
}

void ErrorView::show(const std::string& type, const std::string& source, const std::string& message) {
    setText(errorType, type);
    setText(errorSource, source);
    setText(errorMessage, message);
    // C++ errors carry no stack trace of their own; the label stays empty for them.
    setText(errorStackTrace, "");
    if (viewParent) viewParent->SetActive(true);
}

void ErrorView::Hide() {
    if (viewParent) viewParent->SetActive(false);
}

void ErrorView::TryCatch(const std::function<void()>& action) {
    if (!action) return;
    try {
        action();
    } catch (...) {
        Show(std::current_exception());
    }
}

void ErrorView::Describe(nlohmann::json& out) const {
    out["shown"] = viewParent && viewParent->activeSelf();
    // A missing label is reported as null, a blank one as an empty string.
    auto text = [](const engine::Ref<engine::Text>& label) {
        return label ? nlohmann::json(label->text) : nlohmann::json(nullptr);
    };
    out["type"] = text(errorType);
    out["source"] = text(errorSource);
    out["message"] = text(errorMessage);
}
