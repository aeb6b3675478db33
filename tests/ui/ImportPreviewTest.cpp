// The preview dialog shown before a CSV import replaces the table.
#include "sequence/CsvImport.h"
#include "ui/QtPrompts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace kadenzo;

namespace {

TEST(ImportPreview, ShowsTheRowsAndMarksTheIllegalOnes) {
    // The limits are 35.4 V and 5.05 A. The CSV uses ";" between values, decimal commas and a
    // heading line. Step 2's 40 V is over 35.4, so it is shown as "0.00" and marked.
    CsvImportResult r = importCsv("Volts;Amps\n12,5;1,0\n40;1\n3;0,25\n", 35.4f, 5.05f);
    ASSERT_TRUE(r.ok);
    // The dialog is built without a parent and owned here.
    std::unique_ptr<QDialog> d(makeImportPreviewDialog(makeCsvPreview(r, "/d/euro.csv"), nullptr));
    auto* table = d->findChild<QTableWidget*>("rows");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 3);
    // Each row lists the step number, Volts, Amps and the mark text, with "" meaning an unmarked
    // step.
    const char* expected[3][4] = {{"1", "12.50", "1.00", kTextIllegalImport},
                                  {"2", "0.00", "1.00", kTextVoltsExceeded},
                                  {"3", "3.00", "0.25", ""}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(table->item(row, col)->text(), expected[row][col]);
    // Row 0's Volts colour serves as the plain colour for the comparison.
    const QColor normal = table->item(0, 1)->foreground().color();
    EXPECT_NE(table->item(1, 1)->foreground().color(), normal) << "the illegal step stands out";
    const QString summary = d->findChild<QLabel*>("summary")->text();
    EXPECT_TRUE(summary.contains("/d/euro.csv"));
    EXPECT_TRUE(summary.contains("3 steps, values separated by \";\", decimal comma"));
    EXPECT_TRUE(summary.contains("heading line is skipped"));
    EXPECT_TRUE(summary.contains("Step 2 is outside the supply's limits"));

    // Import accepts, Cancel rejects.
    auto* box = d->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QPushButton* import = nullptr;
    QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
    for (QAbstractButton* b : box->buttons())
        if (b->text() == "Import")
            import = static_cast<QPushButton*>(b);
    ASSERT_NE(import, nullptr);
    ASSERT_NE(cancel, nullptr);
    // open() shows the dialog without blocking, so the button click sets the result that is
    // checked next.
    d->open();
    import->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    d->open();
    cancel->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST(ImportPreview, ALongFileShowsItsFirstRows) {
    std::string file;
    // 10000 identical steps with CRLF line ends.
    for (int i = 0; i < 10000; ++i)
        file += "1,5;0,5\r\n";
    CsvImportResult r = importCsv(file, 35.4f, 5.05f);
    std::unique_ptr<QDialog> d(makeImportPreviewDialog(makeCsvPreview(r, "big.csv"), nullptr));
    // The table holds only kPreviewRows rows, while the summary still counts all 10000 steps.
    EXPECT_EQ(d->findChild<QTableWidget*>("rows")->rowCount(), static_cast<int>(kPreviewRows));
    EXPECT_TRUE(d->findChild<QLabel*>("summary")->text().contains("10000 steps"));
    EXPECT_TRUE(d->findChild<QLabel*>("summary")->text().contains("first 50 steps"));
}

} // namespace
