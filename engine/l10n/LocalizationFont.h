#pragma once
// Components that keep text widgets in the selected language.
#include <string>
#include <vector>

#include "engine/l10n/Localization.h"
#include "engine/ui/Graphic.h"

namespace qm {

/// Gives the text widget on its object the font of the selected locale, and again on every change.
class LocalizationFont : public Component {
public:
    QM_COMPONENT(LocalizationFont)
    Ref<Text> text;
    /// Entry of the font table: "Font" for body text, "HeadingFont" for titles.
    std::string fontEntry = "Font";

    void RefreshFont();
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    int sub_ = 0;
    bool started_ = false;
};

/// When it wakes, gives every text widget of the loaded scenes (inactive ones too) a LocalizationFont.
class FindAllText : public Component {
public:
    QM_COMPONENT(FindAllText)
    std::vector<Ref<Text>> texts;
    void Awake() override;
};

/// Binds a text widget to a string-table entry: shows it in the selected locale and follows every change.
class LocalizedText : public Component {
public:
    QM_COMPONENT(LocalizedText)
    std::string table = "Game";
    std::string entry;
    std::vector<std::string> args;
    Ref<Text> text;

    /// Points the widget at another entry and shows it.
    void SetEntry(std::string tableName, std::string entryName, std::vector<std::string> arguments = {});
    void Refresh();
    void OnEnable() override;
    void OnDisable() override;

private:
    int sub_ = 0;
    uint32_t request_ = 0;
};

}  // namespace qm
