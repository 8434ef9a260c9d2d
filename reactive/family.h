#pragma once
// Families: one provider per argument value; equal arguments address the same provider.
// An entry's name is the family's name, "(", the argument's text form and ")"; a family
// whose argument is a record appends the record's text form without parentheses.
//
//   const reactive::Family<LoadingTag, reactive::NotifierProvider<Loading>> loadingProvider(
//       "loadingProvider", [](const LoadingTag&, std::string name) {
//           return std::make_unique<reactive::NotifierProvider<Loading>>(std::move(name));
//       });
//   container.read(loadingProvider(LoadingTag::proxies));

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "reactive/describe.h"

namespace reactive {

enum class FamilyNaming { parenthesised, appended };

namespace detail {
template <class T>
concept StdHashable = requires(const T& v) {
    { std::hash<T>{}(v) } -> std::convertible_to<std::size_t>;
};
}  // namespace detail

template <class Arg, class P>
class Family {
public:
    using Make = std::function<std::unique_ptr<P>(const Arg& arg, std::string name)>;

    Family(std::string name, Make make, FamilyNaming naming = FamilyNaming::parenthesised)
        : name_(std::move(name)), make_(std::move(make)), naming_(naming) {}
    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;

    // The provider of this argument, made on first use and kept for the life of the family.
    const P& operator()(const Arg& arg) const {
        if constexpr (detail::StdHashable<Arg>) {
            auto it = hashed_.find(arg);
            if (it == hashed_.end()) {
                it = hashed_.emplace(arg, make_(arg, entryName(arg))).first;
            }
            return *it->second;
        } else {
            for (auto& [key, provider] : listed_) {
                if (key == arg) {
                    return *provider;
                }
            }
            listed_.emplace_back(arg, make_(arg, entryName(arg)));
            return *listed_.back().second;
        }
    }

    const std::string& name() const { return name_; }

    std::string entryName(const Arg& arg) const {
        if (naming_ == FamilyNaming::appended) {
            return name_ + describe(arg);
        }
        return name_ + "(" + describe(arg) + ")";
    }

private:
    std::string name_;
    Make make_;
    FamilyNaming naming_;
    using Hashed = std::conditional_t<detail::StdHashable<Arg>,
                                      std::unordered_map<Arg, std::unique_ptr<P>>, std::monostate>;
    mutable Hashed hashed_;
    mutable std::vector<std::pair<Arg, std::unique_ptr<P>>> listed_;
};

}  // namespace reactive
