/*
 * Keeps text widgets in step with the selected locale. Both widget components connect to the
 * locale-change signal while enabled, disconnect when disabled, and do their work in a refresh
 * method shared by the signal, enabling and direct calls. Fonts are set at once, while texts come
 * through a look-up handle that may complete later.
 */
#include "engine/l10n/LocalizationFont.h"

namespace qm {

// ------------------------------------------------------------------ LocalizationFont

void LocalizationFont::RefreshFont() {
    if (!text) text = GetComponent<Text>();
    if (Text* t = text.get()) t->font = Localization::GetFont(fontEntry);
}

void LocalizationFont::Start() {
    started_ = true;
    text = GetComponent<Text>();
    RefreshFont();
}

// Until Start has set started_, enabling only connects the signal; Start itself does the first
// refresh.
void LocalizationFont::OnEnable() {
    Ref<LocalizationFont> self(this);
    sub_ = Localization::SelectedLocaleChanged().Connect([self](const LocaleInfo&) {
        if (self) self->RefreshFont();
    });
    // A widget that was away while the language changed catches up when it comes back.
    if (started_) RefreshFont();
}

void LocalizationFont::OnDisable() {
    // FindSystem can come back null, and then there is no signal to disconnect from.
    if (auto* sys = Engine::Current().FindSystem<LocalizationSystem>())
        sys->selectedLocaleChanged.Disconnect(sub_);
    sub_ = 0;
}

// ------------------------------------------------------------------ FindAllText

void FindAllText::Awake() {
    texts.clear();
    for (Text* t : Engine::Current().FindObjectsOfType<Text>(true)) {
        texts.emplace_back(t);
        // A widget that already has the component keeps it, along with a fontEntry such as
        // "HeadingFont".
        if (!t->GetComponent<LocalizationFont>()) t->gameObject()->AddComponent<LocalizationFont>();
    }
}

// ------------------------------------------------------------------ LocalizedText

void LocalizedText::SetEntry(std::string tableName, std::string entryName,
                             std::vector<std::string> arguments) {
    table = std::move(tableName);
    entry = std::move(entryName);
    args = std::move(arguments);
    Refresh();
}

void LocalizedText::Refresh() {
    if (!text) text = GetComponent<Text>();
    if (!text || entry.empty()) return;
    // Only the newest request may write: an older one completing late must not overwrite it.
    uint32_t id = ++request_;
    Ref<LocalizedText> self(this);
    Localization::LoadLocalizedSmartString(table, entry, args).Completed([self, id](const std::string& s) {
        // If request 1 is still waiting when SetEntry starts request 2, request_ is 2 and the text
        // of request 1 is dropped.
        if (self && self->request_ == id && self->text) self->text->text = s;
    });
}

void LocalizedText::OnEnable() {
    Ref<LocalizedText> self(this);
    sub_ = Localization::SelectedLocaleChanged().Connect([self](const LocaleInfo&) {
        if (self) self->Refresh();
    });
    // Covers the first showing as well as a locale change missed while disabled.
    Refresh();
}

void LocalizedText::OnDisable() {
    if (auto* sys = Engine::Current().FindSystem<LocalizationSystem>())
        sys->selectedLocaleChanged.Disconnect(sub_);
    sub_ = 0;
}

}  // namespace qm
