#include "app/setup/MatchesPage.h"

#include "app/setup/manager_mainMenu.h"
#include "engine/Runtime.h"

namespace app::setup {

namespace {

constexpr double stepWait = 0.5;
const char* const matchesFile = "matches.csv";

}  // namespace

void MatchesPage::bind(engine::Binder& b) {
    b.component("menu", menu_);
    b.audio("btnClickSound", btnClickSound_);
    b.element("nameScreen", nameScreen_, engine::ElementKind::Panel);
    b.element("matchesScreen", matchesScreen_, engine::ElementKind::Panel);
    b.label("matchesHint", matchesHint_);
    b.label("matchesPageText", matchesPageText_);
    b.button("newerMatches", newerMatches_);
    b.button("olderMatches", olderMatches_);
    b.button("shareMatches", shareMatches_);
    b.element("deleteConfirmation", deleteConfirmation_, engine::ElementKind::Panel);
    b.label("deleteConfirmationText", deleteConfirmationText_);
    for (int i = 0; i < rowsPerPage; ++i) {
        const std::string n = std::to_string(i + 1);
        b.button("openMatch" + n, rows_[static_cast<std::size_t>(i)].open);
        b.button("deleteMatch" + n, rows_[static_cast<std::size_t>(i)].remove);
    }
}

void MatchesPage::handlers(engine::HandlerTable& t) {
    t.add("openMatches", [this] { openMatches(); });
    t.add("closeMatches", [this] { closeMatches(); });
    t.add("confirmDelete", [this] { confirmDelete(); });
    t.add("cancelDelete", [this] { cancelDelete(); });
    t.add("newerMatches", [this] { newerMatches(); });
    t.add("olderMatches", [this] { olderMatches(); });
    t.add("shareMatches", [this] { shareMatches(); });
    for (int i = 0; i < rowsPerPage; ++i) {
        const std::string n = std::to_string(i + 1);
        t.add("openMatch" + n, [this, i] { openMatch(i); });
        t.add("deleteMatch" + n, [this, i] { deleteMatch(i); });
    }
}

void MatchesPage::onEnable() {
    // Back from a match's result view, the scene opens at this page.
    if (!session_->openAtMatches) return;
    session_->openAtMatches = false;
    show();
}

void MatchesPage::update(double) {
    // The menu's guard accepts the back key once a second, and finds none of its own pages
    // shown while this one is: the press is this page's.
    bool handled = menu_->backCheck1();
    if (handled && !backWasHandled_ && matchesScreen_->shown()) backToTheFirstPage();
    backWasHandled_ = handled;
}

// ---- The buttons ----

engine::Step MatchesPage::after(std::function<void()> work, app::StepLatch* latch) {
    app::StepLatch::Hold held = latch ? latch->hold() : nullptr;
    co_await engine::seconds(stepWait);
    work();
}

// The page's buttons change what it shows (another page of rows, a match, the deletion's
// question, the first page): they take the scene's page latch, so two of them tapped
// together act once, and a row is never read from a page that another tap has turned.
void MatchesPage::changePage(std::function<void()> work) {
    app::StepLatch& latch = menu_->pageChange();
    buttons_.pressOnce(latch, after(std::move(work), &latch));
}

void MatchesPage::openMatches() {
    changePage([this] { show(); });
}
void MatchesPage::closeMatches() {
    changePage([this] { backToTheFirstPage(); });
}
void MatchesPage::newerMatches() {
    changePage([this] {
        if (belows_.size() > 1) belows_.pop_back();
        fill();
    });
}
void MatchesPage::olderMatches() {
    changePage([this] {
        if (firstRow() + rowsPerPage < count_ && !page_.empty()) belows_.push_back(page_.back().id);
        fill();
    });
}
void MatchesPage::shareMatches() {
    buttons_.press(after([this] { share(); }));
}

// A row is read when its step runs: a row emptied in the meantime does nothing.
void MatchesPage::openMatch(int row) {
    changePage([this, row] {
        std::size_t at = static_cast<std::size_t>(row);
        if (at >= page_.size()) return;
        session_->viewedMatch = page_[at].id;
        runtime().requestSceneLoad("MatchResult");
    });
}

void MatchesPage::deleteMatch(int row) {
    changePage([this, row] {
        std::size_t at = static_cast<std::size_t>(row);
        if (at >= page_.size()) return;
        const app::ArchivedMatch& m = page_[at];
        deleting_ = m.id;
        deleteConfirmationText_->setText("Delete the match\n" + app::matchBetween(m) + "\nof " +
                                         app::dateAndTime(m) + "?");
        deleteConfirmation_->show();
    });
}

// The question's two answers are one choice.
void MatchesPage::confirmDelete() {
    changePage([this] {
        if (deleting_ != 0) runtime().platform().lasting.erase(app::archiveShelf, deleting_);
        counting_ = true;
        deleting_ = 0;
        deleteConfirmation_->hide();
        fill();
    });
}

void MatchesPage::cancelDelete() {
    changePage([this] {
        deleting_ = 0;
        deleteConfirmation_->hide();
    });
}

// ---- The page ----

void MatchesPage::show() {
    nameScreen_->hide();
    matchesScreen_->show();
    belows_ = {platform::LastingStore::noneBelow};
    counting_ = true;
    fill();
}

void MatchesPage::backToTheFirstPage() {
    deleting_ = 0;
    deleteConfirmation_->hide();
    matchesScreen_->hide();
    nameScreen_->show();
}

void MatchesPage::fill() {
    const platform::LastingStore& lasting = runtime().platform().lasting;
    std::vector<std::string> unreadable;
    // Counted as the page opens and after a deletion; a turn changes no count.
    if (counting_) count_ = lasting.count(app::archiveShelf);
    counting_ = false;
    page_ = app::archivedPage(lasting, rowsPerPage, belows_.back(), &unreadable);
    // A page emptied by a deletion gives way to the one before it.
    while (page_.empty() && belows_.size() > 1) {
        belows_.pop_back();
        page_ = app::archivedPage(lasting, rowsPerPage, belows_.back(), &unreadable);
    }
    for (const std::string& line : unreadable) runtime().platform().device.log(line);
    const std::int64_t first = firstRow();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        const bool shown = i < page_.size();
        row.open->setShown(shown);
        row.remove->setShown(shown);
        if (shown) row.open->setText(app::dateAndTime(page_[i]) + "    " + app::matchBetween(page_[i]));
    }
    const bool none = count_ == 0;
    matchesHint_->setText(none ? "No match has been played to its end yet."
                               : "Newest first. Tap a match to see it again, or ✕ to delete it.");
    matchesPageText_->setText(none ? ""
                                   : std::to_string(first + 1) + " - " +
                                         std::to_string(std::min<std::int64_t>(first + rowsPerPage, count_)) +
                                         " of " + std::to_string(count_));
    newerMatches_->setShown(first > 0);
    olderMatches_->setShown(first + rowsPerPage < count_);
    shareMatches_->setShown(!none);
}

void MatchesPage::share() {
    platform::Device& device = runtime().platform().device;
    std::string folder = device.temporaryCachePath();
    if (folder.empty()) {
        device.log("no temporary cache folder: the matches cannot be shared");
        return;
    }
    std::string path = folder + (folder.back() == '/' ? "" : "/") + matchesFile;
    std::string csv;
    app::exportArchive(runtime().platform().lasting, app::ExportFormat::Csv,
                       [&](const std::string& chunk) { csv += chunk; });
    engine::Status written = device.writeFile(path, std::vector<std::uint8_t>(csv.begin(), csv.end()));
    if (!written.ok()) {
        device.log("the matches cannot be shared: " + written.error().message);
        return;
    }
    runtime().platform().shareSheet.share(
        {path, "Kestrelmark matches", "Every match kept by Kestrelmark, one row per set."});
}

}  // namespace app::setup
