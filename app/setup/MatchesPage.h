#pragma once

// The setup scene's MATCHES page: the archive's matches, newest first, a page of five at a
// time, read from the lasting store a page at a time (an archive of a hundred thousand
// matches opens and turns as fast as one of ten). Each row opens the match's result view (a scene of its own,
// so that the match record and a match to resume are never touched); each row's ✕ deletes its match after a
// confirmation; SHARE sends the whole archive as a CSV file to the share sheet. The page is
// reached from the first page and goes back to it, with its BACK button or the back key
// (taken through manager_mainMenu's guard, once per second, as every page of the scene).
//
// Every button plays the click sound and does its work half a second later, as every
// button of the setup scene does; those that change what the page shows take the scene's
// page latch (manager_mainMenu::pageChange) as the other pages' buttons do.

#include <array>
#include <memory>
#include <vector>

#include "app/AppSession.h"
#include "app/ButtonSteps.h"
#include "app/MatchArchive.h"
#include "engine/Component.h"

class manager_mainMenu;
namespace app::setup {

class MatchesPage final : public engine::Component {
public:
    static constexpr int rowsPerPage = 5;

    explicit MatchesPage(std::shared_ptr<app::Session> session) : session_(std::move(session)) {}

    void bind(engine::Binder& b) override;
    void handlers(engine::HandlerTable& t) override;
    void onEnable() override;
    void update(double elapsedSeconds) override;

    void openMatches();
    void closeMatches();
    void openMatch(int row);
    void deleteMatch(int row);
    void confirmDelete();
    void cancelDelete();
    void newerMatches();
    void olderMatches();
    void shareMatches();

    // The page's first row, counted from the newest match (0).
    int firstRow() const { return rowsPerPage * static_cast<int>(belows_.size() - 1); }

private:
    struct Row {
        engine::Element* open = nullptr;
        engine::Element* remove = nullptr;
    };

    // The work half a second after the press; with a latch, the step holds it meanwhile.
    engine::Step after(std::function<void()> work, app::StepLatch* latch = nullptr);
    void changePage(std::function<void()> work);
    void show();
    void fill();
    void backToTheFirstPage();
    void share();

    std::shared_ptr<app::Session> session_;
    manager_mainMenu* menu_ = nullptr;
    engine::Element* btnClickSound_ = nullptr;
    engine::Element* nameScreen_ = nullptr;
    engine::Element* matchesScreen_ = nullptr;
    engine::Element* matchesHint_ = nullptr;
    engine::Element* matchesPageText_ = nullptr;
    engine::Element* newerMatches_ = nullptr;
    engine::Element* olderMatches_ = nullptr;
    engine::Element* shareMatches_ = nullptr;
    engine::Element* deleteConfirmation_ = nullptr;
    engine::Element* deleteConfirmationText_ = nullptr;
    std::array<Row, rowsPerPage> rows_{};

    // The matches the rows show; the archive's count; and, for the page shown and each page
    // before it, the id below which its matches are (the last id of the page before).
    std::vector<app::ArchivedMatch> page_;
    std::int64_t count_ = 0;
    bool counting_ = true;
    std::vector<platform::LastingStore::Id> belows_{platform::LastingStore::noneBelow};
    platform::LastingStore::Id deleting_ = 0;
    bool backWasHandled_ = false;
    app::ButtonSteps buttons_{*this, btnClickSound_};
};

}  // namespace app::setup
