#include "ui/qt/StatsWindow.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <chrono>
#include <iterator>

#include "window/WindowMessages.h"

namespace quillon {
namespace {

using history::CurvePoint;
using history::StatisticsScope;

constexpr qlonglong kSinceDate = history::kSinceDateChoice;

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

QTableWidgetItem* Cell(const std::string& text, bool number) {
  auto* item = new QTableWidgetItem(Text(text));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

QLineSeries* Series(const std::vector<CurvePoint>& points, const QString& name) {
  auto* series = new QLineSeries;
  series->setName(name);
  QList<QPointF> list;
  list.reserve(static_cast<qsizetype>(points.size()));
  for (const CurvePoint& p : points) list.append(QPointF(static_cast<double>(p.hand), p.value));
  series->replace(list);
  return series;
}

// Puts the series into a fresh chart with axes that cover them all.
void ShowCurves(QChartView* view, const QString& title, const QString& yTitle,
                const std::vector<std::pair<const std::vector<CurvePoint>*, QString>>& curves,
                std::int64_t hands) {
  auto* chart = new QChart;
  chart->setTitle(title);
  auto* x = new QValueAxis;
  x->setTitleText(QStringLiteral("Hand"));
  x->setLabelFormat(QStringLiteral("%d"));
  x->setRange(1, static_cast<double>(std::max<std::int64_t>(hands, 2)));
  auto* y = new QValueAxis;
  y->setTitleText(yTitle);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  double low = 0, high = 0;
  bool any = false;
  for (const auto& [points, name] : curves) {
    for (const CurvePoint& p : *points) {
      low = any ? std::min(low, p.value) : p.value;
      high = any ? std::max(high, p.value) : p.value;
      any = true;
    }
    QLineSeries* series = Series(*points, name);
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
  }
  if (!any || high - low < 1e-9) {
    low -= 1;
    high += 1;
  }
  const double margin = (high - low) * 0.05;
  y->setRange(low - margin, high + margin);
  y->applyNiceNumbers();
  chart->legend()->setVisible(curves.size() > 1);
  chart->legend()->setAlignment(Qt::AlignBottom);
  QChart* old = view->chart();
  view->setChart(chart);
  delete old;
}

void FillTable(QTableWidget* table, const history::TextTable& text) {
  table->clear();
  table->setColumnCount(static_cast<int>(text.header.size()));
  table->setRowCount(static_cast<int>(text.rows.size()));
  QStringList header;
  for (const std::string& h : text.header) header << Text(h);
  table->setHorizontalHeaderLabels(header);
  for (int r = 0; r < static_cast<int>(text.rows.size()); ++r) {
    for (int c = 0; c < static_cast<int>(text.rows[r].size()); ++c) {
      table->setItem(r, c, Cell(text.rows[r][c], c > 0));
    }
  }
  table->resizeColumnsToContents();
  // Wide and tall enough to show every cell without scrolling.
  const int frame = 2 * table->frameWidth();
  table->setMinimumWidth(table->horizontalHeader()->length() + frame);
  table->setMinimumHeight(table->verticalHeader()->length() + frame +
                          (table->horizontalHeader()->isHidden()
                               ? 0
                               : table->horizontalHeader()->sizeHint().height()));
}

}  // namespace

CStatsWindow::CStatsWindow(std::filesystem::path file, QWidget* parent)
    : QDialog(parent), file_(std::move(file)) {
  setWindowTitle(QStringLiteral("Quillon statistics"));
  setWindowFlag(Qt::Window);
  setSizeGripEnabled(true);

  scope_ = new QComboBox(this);
  scope_->setObjectName(QStringLiteral("scope"));
  since_ = new QDateEdit(QDate::currentDate(), this);
  since_->setObjectName(QStringLiteral("since"));
  since_->setCalendarPopup(true);
  since_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  auto* reload = new QPushButton(QStringLiteral("&Reload"), this);
  export_ = new QPushButton(QStringLiteral("&Export CSV..."), this);
  export_->setObjectName(QStringLiteral("export"));
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Hands of:"), this));
  top->addWidget(scope_, 1);
  top->addWidget(since_);
  top->addStretch();
  top->addWidget(reload);
  top->addWidget(export_);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("message"));
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignCenter);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  summary_ = new QTableWidget(this);
  summary_->setObjectName(QStringLiteral("summary"));
  frequencies_ = new QTableWidget(this);
  frequencies_->setObjectName(QStringLiteral("frequencies"));
  for (QTableWidget* t : {summary_, frequencies_}) {
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->setWordWrap(false);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::ContiguousSelection);
  }
  summary_->horizontalHeader()->hide();
  tokensView_ = new QChartView(this);
  tokensView_->setObjectName(QStringLiteral("tokensChart"));
  returnView_ = new QChartView(this);
  returnView_->setObjectName(QStringLiteral("returnChart"));
  for (QChartView* v : {tokensView_, returnView_}) {
    v->setRenderHint(QPainter::Antialiasing);
    v->setMinimumSize(420, 240);
  }

  auto* tables = new QWidget(this);
  auto* tablesLayout = new QVBoxLayout(tables);
  tablesLayout->setContentsMargins(0, 0, 0, 0);
  tablesLayout->addWidget(summary_);
  tablesLayout->addWidget(frequencies_);
  tablesLayout->addStretch();
  auto* charts = new QWidget(this);
  auto* chartsLayout = new QVBoxLayout(charts);
  chartsLayout->setContentsMargins(0, 0, 0, 0);
  chartsLayout->addWidget(tokensView_);
  chartsLayout->addWidget(returnView_);
  auto* split = new QSplitter(this);
  split->addWidget(tables);
  split->addWidget(charts);
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setChildrenCollapsible(false);

  pages_ = new QStackedWidget(this);
  pages_->addWidget(message_);
  pages_->addWidget(split);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(pages_, 1);
  resize(1240, 760);

  oddsTimer_ = new QTimer(this);
  oddsTimer_->setInterval(50);
  connect(oddsTimer_, &QTimer::timeout, this, [this] { PollOdds(); });
  connect(scope_, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) Reload();
  });
  connect(since_, &QDateEdit::dateChanged, this, [this] {
    if (!filling_ && scope_->currentData().toLongLong() == kSinceDate) Reload();
  });
  connect(reload, &QPushButton::clicked, this, [this] { Reload(); });
  connect(export_, &QPushButton::clicked, this, [this] { OnExport(); });

  filling_ = true;
  for (const history::ScopeChoice& choice : history::kFixedScopeChoices) {
    scope_->addItem(QString::fromUtf8(choice.text),
                    QVariant::fromValue(static_cast<qlonglong>(choice.value)));
  }
  filling_ = false;
  Reload();
}

CStatsWindow::~CStatsWindow() {
  // The engine's work cannot be cut short: wait for it rather than leave it behind.
  if (pendingOdds_.valid()) pendingOdds_.wait();
}

void CStatsWindow::Reload() {
  const qlonglong choice = scope_->currentData().toLongLong();
  since_->setEnabled(choice == kSinceDate);
  std::string error;
  const StatisticsScope scope = history::ScopeForChoice(
      choice, since_->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString());
  const bool ok = history::LoadStatistics(file_, scope, figures_, error);
  loaded_ = ok;
  if (!ok) {
    figures_ = {};
    message_->setText(Text(history::StatisticsProblemText(file_, error)));
    pages_->setCurrentWidget(message_);
    export_->setEnabled(false);
    return;
  }
  FillSelector();
  ShowFigures();
}

void CStatsWindow::FillSelector() {
  // The sessions after the three fixed entries, keeping the choice.
  filling_ = true;
  const QVariant chosen = scope_->currentData();
  const int fixed = static_cast<int>(std::size(history::kFixedScopeChoices));
  while (scope_->count() > fixed) scope_->removeItem(fixed);
  for (const history::SessionListing& l : figures_.sessions) {
    scope_->addItem(Text(history::SessionChoiceText(l)),
                    QVariant::fromValue<qlonglong>(l.session.id));
  }
  const int index = scope_->findData(chosen);
  scope_->setCurrentIndex(index >= 0 ? index : 0);
  filling_ = false;
}

void CStatsWindow::ShowFigures() {
  pages_->setCurrentWidget(pages_->widget(1));
  export_->setEnabled(!figures_.hands.empty());

  // The exact probabilities take about a second the first time: asked for on a thread of
  // their own, shown when they come.
  odds_.reset();
  oddsShown_ = false;
  oddsProblem_.clear();
  if (pendingOdds_.valid()) pendingOdds_.wait();
  if (!figures_.payTable.empty()) {
    pendingOdds_ =
        std::async(std::launch::async,
                   [table = figures_.payTable, strategy = figures_.strategy, bet = figures_.bet] {
                     OddsResult result;
                     result.odds = history::ExactOdds(table, strategy, bet, result.error);
                     return result;
                   });
    PollOdds();
    if (!oddsShown_) oddsTimer_->start();
  } else {
    oddsShown_ = true;
  }
  ShowOdds();

  const std::int64_t hands = static_cast<std::int64_t>(figures_.hands.size());
  ShowCurves(tokensView_, QStringLiteral("Tokens won less tokens bet"), QStringLiteral("Tokens"),
             {{&figures_.tokens, QStringLiteral("Net tokens")}}, hands);
  ShowCurves(returnView_, QStringLiteral("Return so far"), QStringLiteral("% of the bet"),
             {{&figures_.actualCurve, QStringLiteral("Actual return")},
              {&figures_.expectedCurve, QStringLiteral("Expected return of the holds made")}},
             hands);
}

void CStatsWindow::PollOdds() {
  if (!pendingOdds_.valid() ||
      pendingOdds_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    return;
  }
  OddsResult result = pendingOdds_.get();
  oddsTimer_->stop();
  odds_ = result.odds;
  if (!odds_) oddsProblem_ = Text(result.error);
  oddsShown_ = true;
  ShowOdds();
}

void CStatsWindow::ShowOdds() {
  FillTable(summary_, history::SummaryText(history::SummaryLinesAsked(
                           figures_, odds_.get(), oddsShown_, oddsProblem_.toStdString())));
  FillTable(frequencies_,
            history::FrequencyText(history::FrequencyTable(figures_.summary, odds_.get())));
}

bool CStatsWindow::showsFigures() const {
  return loaded_ && pages_->currentWidget() != message_;
}

QString CStatsWindow::message() const {
  return showsFigures() ? QString() : message_->text();
}

bool CStatsWindow::ExportCsv(const QString& file, QString& error) const {
  QSaveFile out(file);
  const std::string csv = history::HandsCsvForSpreadsheet(figures_.hands);
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) ||
      !out.commit()) {
    error = out.errorString();
    return false;
  }
  return true;
}

void CStatsWindow::OnExport() {
  const QString file = chooseExportFile
                           ? chooseExportFile()
                           : QFileDialog::getSaveFileName(this, QStringLiteral("Export the hands"),
                                                          QStringLiteral("hands.csv"),
                                                          QStringLiteral("CSV files (*.csv)"));
  if (file.isEmpty()) return;
  QString error;
  if (ExportCsv(file, error)) return;
  const QString text = QStringLiteral("The hands could not be written to %1: %2").arg(file, error);
  if (reportExportError) {
    reportExportError(text);
    return;
  }
  QMessageBox::warning(this, QString::fromUtf8(kMessageTitle), text);
}

CStatsWindow* ShowStatisticsWindow(QPointer<CStatsWindow>& window,
                                   const std::filesystem::path& file, QWidget* parent) {
  if (window == nullptr) {
    window = new CStatsWindow(file, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
  } else {
    window->Reload();
  }
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

}  // namespace quillon
