/*
 * Typed values travel as a PrefValue, and the alternative it holds picks the store call, for
 * reading as well as writing. The templates in the header check the type with AssertType first,
 * then wrap the value and hand it to get or set here. Only integer, float and string calls reach
 * the store, as a bool goes in as an integer.
 */
#include "catalogue/PlayerPrefsUtility.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/services/PlayerPrefs.h"

using engine::PlayerPrefs;

const std::type_info& PlayerPrefsUtility::BOOL = typeid(bool);
const std::type_info& PlayerPrefsUtility::INT = typeid(int32_t);
const std::type_info& PlayerPrefsUtility::FLOAT = typeid(float);
const std::type_info& PlayerPrefsUtility::STRING = typeid(std::string);

namespace {
std::string fullName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free; if it fails, the raw type
    // name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}
}  // namespace

void PlayerPrefsUtility::AssertType(const std::type_info& type) {
    for (const std::type_info* supported : {&BOOL, &INT, &FLOAT, &STRING})
        if (type == *supported) return;
    throw PlayerPrefsTypeError("PlayerPrefs for type " + fullName(type) + " are NOT SUPPORTED.");
}

PrefValue PlayerPrefsUtility::get(const std::string& key, const PrefValue& defaultValue) {
    // Each overload has to return the alternative it was called with, because Get unpacks the
    // result with std::get<T>, which throws on another one.
    struct Reader {
        const std::string& key;
        // A default of true is passed as 1 to survive the comparison; a stored 2 reads as false.
        PrefValue operator()(bool d) const { return PlayerPrefs::GetInt(key, d ? 1 : 0) == 1; }
        PrefValue operator()(int32_t d) const { return PlayerPrefs::GetInt(key, d); }
        PrefValue operator()(float d) const { return PlayerPrefs::GetFloat(key, d); }
        PrefValue operator()(const std::string& d) const { return PlayerPrefs::GetString(key, d); }
    };
    return std::visit(Reader{key}, defaultValue);
}

void PlayerPrefsUtility::set(const std::string& key, const PrefValue& value) {
    struct Writer {
        const std::string& key;
        void operator()(bool v) const { PlayerPrefs::SetInt(key, v ? 1 : 0); }
        void operator()(int32_t v) const { PlayerPrefs::SetInt(key, v); }
        void operator()(float v) const { PlayerPrefs::SetFloat(key, v); }
        void operator()(const std::string& v) const { PlayerPrefs::SetString(key, v); }
    };
    std::visit(Writer{key}, value);
}
