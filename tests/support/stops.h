// Runs a piece of the program in-process and catches the stop that ends it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/stop.h"

namespace tilmak::test {

struct Stopped {
    bool stopped = false;
    int status = -1;   // -1: no stop
    std::string out;   // what reached standard output
};

template <class F>
Stopped CatchStop(F&& f) {
    Stopped s;
    ::testing::internal::CaptureStdout();
    try {
        f();
    } catch (const ProgramExit& e) {
        s.stopped = true;
        s.status = e.status;
    }
    s.out = ::testing::internal::GetCapturedStdout();
    return s;
}

}  // namespace tilmak::test
