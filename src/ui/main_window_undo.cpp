// The main window's undo of the last run: what it will put back, asked first, then the undo
// itself, with its rows in the results window as a run's are.
#include <QStringList>

#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/posix_paths.h"
#include "platform/run_journal.h"
#include "platform/run_undo.h"
#include "platform/sjis.h"
#include "results/result_log.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/vcl/directory_list_box.h"
#include "ui/vcl/file_list_box.h"

namespace sumbra::ui {
namespace {

constexpr int kStepsShown = 5;  // the first lines of what goes back, in the question

// Only a move names two paths, the old and the new one. The other kinds show one path behind the
// word for what the run did.
QString StepText(const platform::RunStep& step) {
  using Kind = platform::RunStep::Kind;
  const QString path = QString::fromStdString(step.path);
  switch (step.kind) {
    case Kind::kCreated:
      return QStringLiteral("作成 ") + path;
    case Kind::kReplaced:
    case Kind::kOverwritten:
      return QStringLiteral("置換 ") + path;
    case Kind::kDeleted:
    case Kind::kDeletedUnkept:
      return QStringLiteral("削除 ") + path;
    case Kind::kMoved:
      return QStringLiteral("移動 ") + path + QStringLiteral(" → ") +
             QString::fromStdString(step.to);
    case Kind::kMadeFolder:
      return QStringLiteral("MD ") + path;
    case Kind::kRemovedFolder:
      return QStringLiteral("RD ") + path;
    case Kind::kDated:
      return QStringLiteral("FILEDATE ") + path;
    // A withdrawn step leaves the switch and shows its bare path. CountsText has no entry for this
    // kind, so such a step can be listed in the question yet is not counted there.
    case Kind::kWithdrawn:
      break;
  }
  return path;
}

// How many changes of each kind the run made, in the window's words.
QString CountsText(const std::vector<platform::RunStep>& steps) {
  using Kind = platform::RunStep::Kind;
  // Kinds that StepText words alike share an entry: two replaced and one overwritten file count as
  // 置換 3.
  const std::pair<std::vector<Kind>, QString> kinds[] = {
      {{Kind::kCreated}, QStringLiteral("作成")},
      {{Kind::kReplaced, Kind::kOverwritten}, QStringLiteral("置換")},
      {{Kind::kDeleted, Kind::kDeletedUnkept}, QStringLiteral("削除")},
      {{Kind::kMoved}, QStringLiteral("移動")},
      {{Kind::kMadeFolder}, QStringLiteral("ﾌｫﾙﾀﾞｰ作成")},
      {{Kind::kRemovedFolder}, QStringLiteral("ﾌｫﾙﾀﾞｰ削除")},
      {{Kind::kDated}, QStringLiteral("日付け変更")},
  };
  QStringList parts;
  for (const auto& [which, word] : kinds) {
    const auto n = std::count_if(steps.begin(), steps.end(), [&](const platform::RunStep& step) {
      return std::find(which.begin(), which.end(), step.kind) != which.end();
    });
    // Kinds the run never used are left out, so a run without any counted step gives an empty
    // text.
    if (n > 0) parts << word + QStringLiteral(" ") + QString::number(n);
  }
  return parts.join(QStringLiteral("  "));
}

// Builds the confirmation text: the run's title, its local start time with the counts, then a
// sample of its steps.
QString Question(const platform::RunSummary& run) {
  char date[32];
  std::tm parts{};
  ::localtime_r(&run.started, &parts);
  std::strftime(date, sizeof date, "%Y/%m/%d %H:%M:%S", &parts);
  QString text = QStringLiteral("次の実行を元に戻します。\n\n") +
                 QString::fromStdString(run.title) + QStringLiteral("\n") +
                 QString::fromLatin1(date) + QStringLiteral("  ") + CountsText(run.steps) +
                 QStringLiteral("\n");
  int shown = 0;
  // Walks from the last step backwards: of eight steps the question lists 8, 7, 6, 5 and 4.
  for (auto it = run.steps.rbegin(); it != run.steps.rend() && shown < kStepsShown; ++it, ++shown) {
    text += QStringLiteral("\n") + StepText(*it);
  }
  // Exactly five steps are all listed, so the dots appear from the sixth on.
  if (run.steps.size() > static_cast<std::size_t>(kStepsShown)) text += QStringLiteral("\n...");
  return text + QStringLiteral("\n\nよろしいですか?");
}

}  // namespace

void TForm1::UpdateUndoItem() {
  MenuFU->setEnabled(!control_.Running() && platform::NewestRun().has_value());
}

void TForm1::MenuFUClick() {
  // The menu item's state dates from the last UpdateUndoItem, so both of its conditions are tested
  // again before anything is undone.
  if (control_.Running()) return;
  std::optional<platform::RunSummary> newest = platform::NewestRun();
  if (!newest) {
    MenuFU->setEnabled(false);
    return;
  }
  // The summary lives until the method returns, so the question, the undo and the heading row all
  // speak of the same run.
  const platform::RunSummary& run = *newest;
  if (Dialogs::Message(this, Question(run), BoxStyle::Confirmation, BoxButtons::OkCancel) !=
      BoxAnswer::Ok) {
    return;
  }
  platform::UndoReport report = platform::UndoRun(run);
  // Cleared only after the answer and the undo, so a cancelled question leaves the earlier results
  // in place.
  ClearResults(s_);
  // The lines are UTF-8: as CP932 where they have that form whole, else with each character
  // CP932 lacks shown as \xNN, so the rows lose nothing of a name.
  auto row = [this](const std::string& utf8) {
    AddResultLine(s_, sjis::FromUtf8(utf8).value_or(platform::HostPathForText(utf8)));
  };
  row("<元に戻す " + run.title + ">");
  // What was put back comes first and what was not comes last, under the heading row.
  for (const std::string& line : report.done) row(line);
  for (const std::string& line : report.left) row(line);
  for (const std::string& line : report.failed) row(line);
  ShowResults(s_);
  MenuOD->setEnabled(true);
  // The undo can change files and folders on both sides, so these lists are refreshed before the
  // message box opens.
  Refresh(PickerList::SourceFiles);
  Refresh(PickerList::DestinationFiles);
  Refresh(PickerList::DestinationFolders);
  // Both groups count as not restored: two left and one failed are reported as 3.
  if (!report.left.empty() || !report.failed.empty()) {
    Dialogs::Message(this,
                     QStringLiteral("元に戻せなかったものがあります (") +
                         QString::number(report.left.size() + report.failed.size()) +
                         QStringLiteral(" 件)。結果の一覧をご覧ください。"),
                     BoxStyle::Error, BoxButtons::Ok);
  }
  // Asks for the newest run again, since the undo may have changed whether there is one.
  UpdateUndoItem();
}

}  // namespace sumbra::ui
