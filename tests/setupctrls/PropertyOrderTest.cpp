#include "TDipSwitch.h"
#include "TRadioPanel.h"
#include "TThreeJumper.h"

#include <QMetaProperty>
#include "NamedCase.h"

#include <gtest/gtest.h>

namespace {

// A window description sets a control's properties in their declared order, and some depend on
// others (a DIP switch's count before its text, a jumper's state before AllowOpen).
struct OrderCase {
    const char *name;
    const QMetaObject *meta;
    std::vector<const char *> declared;
};

class PropertyOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PropertyOrder, FollowsTheDeclaredOrder)
{
    const OrderCase &c = GetParam();
    std::vector<std::string> own;
    for (int i = c.meta->propertyOffset(); i < c.meta->propertyCount(); ++i)
        own.emplace_back(c.meta->property(i).name());
    EXPECT_EQ(own, std::vector<std::string>(c.declared.begin(), c.declared.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Controls, PropertyOrder,
    ::testing::Values(
        OrderCase{"DipSwitch",
                  &TDipSwitch::staticMetaObject,
                  {"SwitchColor", "Orientation", "NumSwitches", "BinaryValueStr", "Value"}},
        OrderCase{"Jumper",
                  &TThreeJumper::staticMetaObject,
                  {"JumperState", "BaseColor", "PinColor", "JumperColor", "Orientation",
                   "BorderStyle", "AllowOpen"}},
        OrderCase{"RadioPanel",
                  &TRadioPanel::staticMetaObject,
                  {"RadioEnabled", "Lines", "MemoHeight", "FinalAnchors", "BevelInner",
                   "BevelOuter", "BevelWidth", "BorderWidth", "BorderStyle", "Color"}}),
    caseName);

}  // namespace
