// A fixture for tests that switch the symbol table's context numbering: it starts
// each test with the context off and puts the number and the switch back after it.
#pragma once

#include <gtest/gtest.h>

#include "ruv/symbol.h"

namespace ruvtest {

class SymbolContextFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousNumber_ = utils_getcontextnumber();
        previousFlag_ = utils_usecontext(0);
    }
    void TearDown() override
    {
        utils_usecontext(previousFlag_);
        utils_setcontext(previousNumber_);
    }

private:
    long previousNumber_ = 0;
    long previousFlag_ = 0;
};

}  // namespace ruvtest
