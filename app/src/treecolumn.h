// The key tree's one column, as wide as the widest text shown in it, so that
// long names scroll sideways instead of being cut.
#ifndef PARVEX_TREECOLUMN_H
#define PARVEX_TREECOLUMN_H

#include <QFont>
#include <QFontMetricsF>
#include <QObject>
#include <QString>
#include <array>
#include <memory>

class QEvent;
class QModelIndex;
class QTreeView;
class QWidget;

// Widths of one-line texts in one font, in 1/64 pixel, as the toolkit lays
// them out: what each character adds after the one before it (its advance
// and the kerning of the pair), and what the last one's ink reaches past
// its advance, each measured once and kept. Only Latin-1 texts have such a
// width; other scripts, marks and controls need a real layout.
class TextWidths {
public:
    explicit TextWidths(const QFont &font);
    const QFont &Font() const { return font; }
    // The width in 1/64 pixel, or -1 where only a real layout can tell.
    int Width(const QString &text);

private:
    static constexpr int kUnmeasured = -1;

    int Known(char16_t before, char16_t c) const
    {
        const int *row = added[before].get();
        return row ? row[c] : kUnmeasured;
    }
    int Measure(char16_t before, char16_t c);
    int Overhang(char16_t last);

    QFont font;
    QFontMetricsF metrics;
    // By the character before (0 at the start), then the character; -1 not
    // measured yet. A row is made when first needed.
    std::array<std::unique_ptr<int[]>, 256> added;
    std::array<int, 256> overhangs;
};

// Keeps a tree view's only column as wide as the widest row that is shown
// (its indentation, text and the delegate's margins), never narrower than the
// viewport. The header's ResizeToContents mode lays out the texts of up to a
// thousand rows for that, more than once a refresh, and misses the rows past
// them; this measures every shown row from cached widths. A change of the
// model, the expanded rows or the font is sized at the next turn of the
// event loop; Fit() sizes at once.
class TreeColumnFit : public QObject {
public:
    // The view's model and viewport are set for good; the fit is the view's child.
    explicit TreeColumnFit(QTreeView *view);
    ~TreeColumnFit() override;

    void Fit();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void FitLater();
    // The widest row at or below `parent`, whose rows are indented `indent`.
    int Widest(const QModelIndex &parent, int rows, int indent);
    int RowWidth(const QModelIndex &index);
    void Apply();

    QTreeView *view;
    QWidget *viewport;
    std::unique_ptr<TextWidths> widths;
    // What a row takes beyond its text, from one real size hint; -1 unknown.
    int margins = -1;
    int contents = 0;
    bool pending = false;
};

#endif
