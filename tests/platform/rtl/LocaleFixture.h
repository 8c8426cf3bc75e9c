#pragma once
// Runs a test under the plain C locale and under German settings, where "," is the decimal
// separator for both Qt and the C library: number and date text must come out the same in both.

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace platform::rtl::test {

class LocaleGuard {
public:
    explicit LocaleGuard(const char* cLocale)
        : savedQt_(QLocale()), savedC_(std::setlocale(LC_ALL, nullptr)) {
        active_ = std::setlocale(LC_ALL, cLocale) != nullptr;
        QLocale::setDefault(std::string(cLocale) == "C" ? QLocale::c()
                                                        : QLocale(QLocale::German, QLocale::Germany));
    }
    ~LocaleGuard() {
        std::setlocale(LC_ALL, savedC_.c_str());
        QLocale::setDefault(savedQt_);
    }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

    bool active() const { return active_; }

private:
    QLocale savedQt_;
    std::string savedC_;
    bool active_ = false;
};

class LocaleTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        guard_.emplace(GetParam());
        ASSERT_TRUE(guard_->active())
            << "locale " << GetParam() << " is missing; scripts/bootstrap generates it";
    }
    void TearDown() override { guard_.reset(); }

private:
    std::optional<LocaleGuard> guard_;
};

inline std::string localeName(const ::testing::TestParamInfo<const char*>& info) {
    return std::string(info.param) == "C" ? "C" : "German";
}

} // namespace platform::rtl::test

// Instantiates a LocaleTest-derived fixture for both locales.
#define RTL_UNDER_BOTH_LOCALES(Fixture)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Locales, Fixture, ::testing::Values("C", "de_DE.UTF-8"),                        \
                             ::platform::rtl::test::localeName)
