#include "treecolumn.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QTextLayout>
#include <QTreeView>
#include <QtMath>
#include <algorithm>

namespace {

// A character whose width depends on no more than its neighbours in a line
// of its own: printable Latin-1 but the soft hyphen.
bool Plain(char16_t c)
{
    return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c <= 0xff && c != 0xad);
}

int Sixtyfourths(qreal pixels)
{
    return qRound(pixels * 64);
}

// Whole pixels, rounded up as the delegate rounds its text's width.
int Pixels(int sixtyfourths)
{
    return (sixtyfourths + 63) / 64;
}

// The width of a text laid out in one line, as the delegate measures it.
qreal LineWidth(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return line.naturalTextWidth();
}

} // namespace

TextWidths::TextWidths(const QFont &font) : font(font), metrics(font)
{
    overhangs.fill(kUnmeasured);
}

int TextWidths::Measure(char16_t before, char16_t c)
{
    const QChar pair[] = {QChar(before), QChar(c)};
    int w = 0;
    if (before == 0) {
        w = Sixtyfourths(metrics.horizontalAdvance(QString(pair + 1, 1)));
    } else {
        const int first = Known(0, before);
        w = Sixtyfourths(metrics.horizontalAdvance(QString(pair, 2))) -
            (first != kUnmeasured ? first : Measure(0, before));
    }
    std::unique_ptr<int[]> &row = added[before];
    if (!row) {
        row = std::make_unique<int[]>(256);
        std::fill_n(row.get(), 256, kUnmeasured);
    }
    // Never below zero, so that the sentinel stays one.
    return row[c] = std::max(w, 0);
}

// A line ends where its last letter's ink ends, when that reaches past the
// letter's advance (as an "r" or an "f" may).
int TextWidths::Overhang(char16_t last)
{
    int &overhang = overhangs[last];
    if (overhang == kUnmeasured)
        overhang = std::max(Sixtyfourths(-metrics.rightBearing(QChar(last))), 0);
    return overhang;
}

int TextWidths::Width(const QString &text)
{
    const auto *c = reinterpret_cast<const char16_t *>(text.constData());
    const auto *const end = c + text.size();
    int width = 0;
    char16_t before = 0;
    for (; c != end; before = *c++) {
        if (*c > 0xff)
            return -1;
        int w = Known(before, *c);
        if (w == kUnmeasured) {
            if (!Plain(*c))
                return -1;
            w = Measure(before, *c);
        }
        width += w;
    }
    return before ? width + Overhang(before) : 0;
}

TreeColumnFit::TreeColumnFit(QTreeView *view)
    : QObject(view), view(view), viewport(view->viewport())
{
    view->header()->setStretchLastSection(false);
    view->header()->setSectionResizeMode(QHeaderView::Fixed);
    QAbstractItemModel *model = view->model();
    connect(model, &QAbstractItemModel::modelReset, this, &TreeColumnFit::FitLater);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TreeColumnFit::FitLater);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TreeColumnFit::FitLater);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TreeColumnFit::FitLater);
    connect(model, &QAbstractItemModel::dataChanged, this, &TreeColumnFit::FitLater);
    connect(view, &QTreeView::expanded, this, &TreeColumnFit::FitLater);
    connect(view, &QTreeView::collapsed, this, &TreeColumnFit::FitLater);
    view->installEventFilter(this);
    viewport->installEventFilter(this);
}

TreeColumnFit::~TreeColumnFit() = default;

void TreeColumnFit::Fit()
{
    pending = false;
    if (!widths || widths->Font() != view->font()) {
        widths = std::make_unique<TextWidths>(view->font());
        margins = -1;
    }
    const QModelIndex root = view->rootIndex();
    contents = Widest(
        root, view->model()->rowCount(root), view->rootIsDecorated() ? view->indentation() : 0);
    Apply();
}

// Many changes in a row (a rebuild, expanding a whole branch) are sized once.
void TreeColumnFit::FitLater()
{
    if (pending)
        return;
    pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (pending)
                Fit();
        },
        Qt::QueuedConnection);
}

int TreeColumnFit::Widest(const QModelIndex &parent, int rows, int indent)
{
    const QAbstractItemModel *model = view->model();
    int widest = 0;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        widest = std::max(widest, indent + RowWidth(index));
        const int children = model->rowCount(index);
        if (children > 0 && view->isExpanded(index))
            widest = std::max(widest, Widest(index, children, indent + view->indentation()));
    }
    return widest;
}

int TreeColumnFit::RowWidth(const QModelIndex &index)
{
    const QString text = index.data().toString();
    // An empty text has no margins around it.
    const int width = text.isEmpty() ? -1 : widths->Width(text);
    if (width < 0)
        return view->sizeHintForIndex(index).width();
    if (margins < 0)
        margins = view->sizeHintForIndex(index).width() - qCeil(LineWidth(text, widths->Font()));
    return Pixels(width) + margins;
}

void TreeColumnFit::Apply()
{
    QHeaderView *header = view->header();
    const int width = std::max(contents, viewport->width());
    if (header->count() > 0 && header->sectionSize(0) != width)
        header->resizeSection(0, width);
}

// Compares pointers only: the viewport's own destruction sends it events
// while the view around it is no longer a tree view.
bool TreeColumnFit::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize && watched == viewport) {
        Apply();
    } else if ((type == QEvent::FontChange || type == QEvent::StyleChange) && watched == view) {
        margins = -1;
        FitLater();
    }
    return false;
}
