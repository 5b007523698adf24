#pragma once

// The saving notice: a one-line layer drawn over every scene while the store's writes do not
// last. A layer of its own, in no scene: no dump, name lookup or tap reaches it.

#include <memory>
#include <string>
#include <utility>

#include "engine/Scene.h"

namespace engine {

class Runtime;

// The one line the runtime draws over every scene while the writes of the settings store or
// of the lasting store do not last (a full disk, a file that cannot be opened or written):
// the words' lead and the store's reason. It is a layer of its own, handed to the renderer after the scenes,
// so no scene dump, name lookup or tap ever reaches it.
class SavingNotice {
public:
    // What the notice says, in the app's words (the composition root gives them).
    struct Words {
        std::string lead;         // before the store's reason
        std::string savingAgain;  // logged once the writes last again
    };

    explicit SavingNotice(Runtime* runtime);

    void setWords(Words words) { words_ = std::move(words); }
    const Words& words() const { return words_; }

    // What following the store changed.
    enum class Change { None, Shown, Reworded, Gone };
    // Shows the notice with the reason why writes do not last, hides it once the reason is empty.
    Change follow(const std::string& reason);

    // Along the bottom edge of either layout.
    void setCanvas(CanvasShape canvas);

    bool shown() const;
    const std::string& text() const;
    const Scene& layer() const { return layer_; }

private:
    Words words_;
    Scene layer_;
    Element* strip_ = nullptr;
    Element* line_ = nullptr;
};

}  // namespace engine
