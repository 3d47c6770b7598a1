// "uicanvas", "uielement", "uitext", "uiimage" and "uibutton": a user
// interface built from scene entities.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/UIComponents.h"

namespace {

using json = nlohmann::json;

void writeCanvas(const UICanvasComponent& c, json& out)
{
    out["width"] = c.width;
    out["height"] = c.height;
    out["renderMode"] = static_cast<int32_t>(c.renderMode);
    out["active"] = c.active;
}

UICanvasComponent readCanvas(const json& in)
{
    UICanvasComponent c;
    readFloat(in, "width", c.width);
    readFloat(in, "height", c.height);
    readUint8(in, "renderMode", c.renderMode); // any number, cut to eight bits
    readBool(in, "active", c.active);
    return c;
}

void writeElement(const UIElementComponent& c, json& out)
{
    out["position"] = vec2ToJson(c.position.x, c.position.y);
    out["size"] = vec2ToJson(c.size.x, c.size.y);
    out["pivot"] = vec2ToJson(c.pivot.x, c.pivot.y);
    out["rotation"] = c.rotation;
    out["anchor"] = static_cast<int32_t>(c.anchor);
    out["layer"] = c.layer;
    out["active"] = c.active;
}

UIElementComponent readElement(const json& in)
{
    UIElementComponent c;
    readVec2(in, "position", c.position);
    readVec2(in, "size", c.size);
    readVec2(in, "pivot", c.pivot);
    readFloat(in, "rotation", c.rotation);
    readUint8(in, "anchor", c.anchor); // not checked against the nine anchors
    readInt32(in, "layer", c.layer);
    readBool(in, "active", c.active);
    return c;
}

void writeText(const UITextComponent& c, json& out)
{
    out["text"] = c.text;
    out["fontSize"] = c.fontSize;
    out["color"] = vec4ToJson(c.color);
}

UITextComponent readText(const json& in)
{
    UITextComponent c;
    readString(in, "text", c.text);
    readFloat(in, "fontSize", c.fontSize);
    readVec4(in, "color", c.color);
    return c;
}

void writeImage(const UIImageComponent& c, json& out)
{
    out["material"] = uuidToJson(c.material);
    out["tint"] = vec4ToJson(c.tint);
}

UIImageComponent readImage(const json& in)
{
    UIImageComponent c;
    readUuid(in, "material", c.material);
    c.material = migrateLegacyMaterialId(c.material);
    readVec4(in, "tint", c.tint);
    return c;
}

void writeButton(const UIButtonComponent& c, json& out)
{
    out["normalColor"] = vec4ToJson(c.normalColor);
    out["hoveredColor"] = vec4ToJson(c.hoveredColor);
    out["pressedColor"] = vec4ToJson(c.pressedColor);
    out["onClickFunction"] = c.onClickFunction;
}

UIButtonComponent readButton(const json& in)
{
    UIButtonComponent c;
    readVec4(in, "normalColor", c.normalColor);
    readVec4(in, "hoveredColor", c.hoveredColor);
    readVec4(in, "pressedColor", c.pressedColor);
    readString(in, "onClickFunction", c.onClickFunction);
    return c;
}

} // namespace

ComponentCodec uiCanvasCodec()
{
    return makeComponentCodec<UICanvasComponent, writeCanvas, readCanvas>("uicanvas");
}

ComponentCodec uiElementCodec()
{
    return makeComponentCodec<UIElementComponent, writeElement, readElement>("uielement");
}

ComponentCodec uiTextCodec()
{
    return makeComponentCodec<UITextComponent, writeText, readText>("uitext");
}

ComponentCodec uiImageCodec()
{
    return makeComponentCodec<UIImageComponent, writeImage, readImage>("uiimage");
}

ComponentCodec uiButtonCodec()
{
    return makeComponentCodec<UIButtonComponent, writeButton, readButton>("uibutton");
}
