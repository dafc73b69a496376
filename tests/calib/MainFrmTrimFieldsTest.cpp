// The trim fields on screen: full-scale values are readable whole in the field's designed 52 x 22 pixels.
#include "DesignFonts.h"
#include "TSpinEdit.h"

#include "support/MainFrmFixture.h"

#include "TextInImage.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QTest>

namespace {

using TrimFieldsOnScreen = MainFrmFixture;

TEST_F(TrimFieldsOnScreen, FullScaleValuesShowWhole)
{
    // The window's fonts as the program has them.
    UseDesignFontFamilies();
    // The font families are set first so that the window is built with them in place.
    frm = std::make_unique<TMainFrm>();
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    Reach(cmFullScale);
    const struct
    {
        // Each value has five digits, so the three fields are tested with texts of equal length.
        int Channel, Value;
    } fields[] = {{0, 65520}, {1, 61440}, {5, 63248}};
    for (const auto &field : fields)
        frm->TrimEdits[field.Channel]->setValue(field.Value);

    // One grab after all three values are set serves every field. The crop below uses geometry(),
    // which is relative to the parent, so it fits only while the fields are direct children of the
    // window.
    const QImage window = frm->grab().toImage();
    for (const auto &field : fields) {
        const TSpinEdit *edit = frm->TrimEdits[field.Channel];
        ASSERT_EQ(edit->size(), QSize(52, 22));
        const QLineEdit *line = edit->findChild<QLineEdit *>();
        EXPECT_EQ(QFontInfo(line->font()).family(), "Liberation Sans");
        // The expected digits are drawn in the field's own font and colours, so a mismatch points
        // to cut or covered text and not to styling.
        const QImage text = RenderedText(QString::number(field.Value), line->font(),
                                         line->palette().color(QPalette::Text), line->palette().color(QPalette::Base));
        EXPECT_TRUE(ShowsWhole(window.copy(edit->geometry()), text)) << field.Value;
    }
}

} // namespace
