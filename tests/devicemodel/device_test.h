// Helpers of the device model's tests: the test worlds of the simulated
// runtime, and catching the device exception an operation throws.
#ifndef DKN_DEVICE_TEST_H
#define DKN_DEVICE_TEST_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <dkn>

inline std::string WorldPath(const char *file)
{
    return std::string(PARVEX_SOURCE_DIR) + "/tests/devicemodel/worlds/" + file;
}

inline void UseWorld(const char *file)
{
    setenv("ZESIM_FILE", WorldPath(file).c_str(), 1);
}

// The dkn::Exception that f throws; a failure of the test when it throws none.
template<typename F> dkn::Exception Caught(F f)
{
    try {
        f();
    } catch (const dkn::Exception &e) {
        return e;
    }
    ADD_FAILURE() << "no device exception";
    return dkn::Exception();
}

// The foundation exception (not a device exception) that f throws.
template<typename F> vrn::Exception CaughtFoundation(F f)
{
    try {
        f();
    } catch (const dkn::Exception &) {
        ADD_FAILURE() << "a device exception";
        return vrn::Exception();
    } catch (const vrn::Exception &e) {
        return e;
    }
    ADD_FAILURE() << "no foundation exception";
    return vrn::Exception();
}

#endif
