#pragma once
// A button that opens a web address in the user's browser when clicked, right before its
// onClick; its image can come straight from a file ("file", "frames").

#include "engine/widgets/Button.h"

namespace NX2 {

class ButtonURL : public Button {
public:
    ButtonURL();
    ~ButtonURL() override = default;

    // Declares "ButtonURL" (and "Button" first when missing); it binds no names of its own.
    static void registerClass(LuaState* state);

    void reset() override;
    // "url|URL", then "file" with "frames" (4 when absent).
    void setup(const LuaVar& description) override;
    // "URL" only when there is one.
    void saveDescription(LuaVar& description) override;

    void fireOnClick() override;

    const utf8string& getUrl() const { return m_url; }
    void setUrl(const utf8string& url) { m_url = url; }

private:
    void loadImageFile(const utf8string& file, int32_t frames);

    utf8string m_url;
};

} // namespace NX2
