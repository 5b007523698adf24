#include "app/TossSideNames.h"

#include "app/MatchRecord.h"

namespace app {

void showTossSideNames(const engine::SettingsStore& store, engine::Element& tossTeam1,
                       engine::Element& tossTeam2) {
    namespace key = app::record::key;
    switch (store.getInt(key::match)) {
        case 1:
            tossTeam1.setText(store.getString(key::Team1Name));
            tossTeam2.setText(store.getString(key::Team2Name));
            break;
        case 2:
            tossTeam1.setText(store.getString(key::Team1Name) + "+" + store.getString(key::Teamd1Name));
            tossTeam2.setText(store.getString(key::Team2Name) + "+" + store.getString(key::Teamd2Name));
            break;
        default: break;
    }
}

}  // namespace app
