#pragma once
// Typed access to the settings store for bool, 32-bit int, 32-bit float and string.
// A bool is stored as the integer 1 or 0 and reads as true exactly when the integer is 1.
// Any other kind is refused with PlayerPrefsTypeError before the store is touched.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>

// One value of any supported kind: what the deferred writer keeps in its pending map.
using PrefValue = std::variant<bool, int32_t, float, std::string>;

class PlayerPrefsTypeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class PlayerPrefsUtility {
public:
    static const std::type_info& BOOL;
    static const std::type_info& INT;
    static const std::type_info& FLOAT;
    static const std::type_info& STRING;

    // Raises PlayerPrefsTypeError "PlayerPrefs for type <full name> are NOT SUPPORTED." unless
    // the type is one of the four kinds.
    static void AssertType(const std::type_info& type);

    template <class T>
    static T Get(const std::string& key, const T& defaultValue) {
        AssertType(typeid(T));
        if constexpr (kSupported<T>)
            return std::get<T>(get(key, PrefValue(std::in_place_type<T>, defaultValue)));
        else
            return defaultValue;  // not reached: AssertType has thrown
    }
    static std::string Get(const std::string& key, const char* defaultValue) {
        return Get<std::string>(key, std::string(defaultValue));
    }
    // The kind is the one the default holds.
    static PrefValue Get(const std::string& key, const PrefValue& defaultValue) { return get(key, defaultValue); }

    template <class T>
    static void Set(const std::string& key, const T& value) {
        AssertType(typeid(T));
        if constexpr (kSupported<T>) set(key, PrefValue(std::in_place_type<T>, value));
    }
    static void Set(const std::string& key, const char* value) { Set<std::string>(key, std::string(value)); }
    // The kind is the one the value holds.
    static void Set(const std::string& key, const PrefValue& value) { set(key, value); }

    template <class T>
    static constexpr bool kSupported = std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                                       std::is_same_v<T, float> || std::is_same_v<T, std::string>;

private:
    static PrefValue get(const std::string& key, const PrefValue& defaultValue);
    static void set(const std::string& key, const PrefValue& value);
};
