// The js-framework-benchmark table on our runtime: a keyed list of rows with
// create, replace, update, select, swap, remove, append and clear, plus a
// text field that re-renders on every keystroke (the browser tests use it
// to check that typing survives re-renders).
#include "runtime/markup.hpp"
#include "runtime/renderer.hpp"
#include "runtime/web/web-platform.hpp"

#include <emscripten/bind.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ui::markup;

// id is unique within a run because nextId_ only grows.
struct Row {
    int id;
    std::string label;
};

// The bounds that build passes to random (25, 11, 13) equal these array lengths and must follow
// any change to them.
const char* adjectives[] = { "pretty", "large", "big", "small", "tall", "short", "long", "handsome", "plain", "quaint",
    "clean", "elegant", "easy", "angry", "crazy", "helpful", "mushy", "odd", "unsightly", "adorable", "important",
    "inexpensive", "cheap", "expensive", "fancy" };
const char* colours[] = { "red", "yellow", "blue", "green", "pink", "brown", "purple", "brown", "white", "black", "orange" };
const char* nouns[] = { "table", "chair", "house", "bbq", "desk", "car", "pony", "cookie", "sandwich", "burger", "pizza",
    "mouse", "keyboard" };

class BenchApp {
public:
    explicit BenchApp(ui::Platform platform) : platform_(platform) { }

    void attach()
    {
        renderer_ = std::make_unique<ui::Renderer>(platform_.clock, platform_.dom, platform_.console,
            platform_.dom.mountPoint("bench-app"));
        // The renderer calls render(), which reads rows_, selected_ and draft_ afresh each time.
        renderer_->setView([this] { return render(); });
        renderer_->render();
    }

private:
    // A linear congruential step that wraps modulo 2^32 through uint32_t overflow and drops the
    // low 8 bits before reducing to [0, bound). From seed 1, the first random(25) is (1015568748
    // >> 8) % 25 = 15.
    uint32_t random(uint32_t bound)
    {
        seed_ = seed_ * 1664525u + 1013904223u;
        return (seed_ >> 8) % bound;
    }

    // Each label draws an adjective, a colour and a noun, in that order, from the shared seed, so
    // every label depends on all earlier build calls.
    std::vector<Row> build(int count)
    {
        std::vector<Row> rows;
        rows.reserve(count);
        for (int i = 0; i < count; ++i) {
            std::string label = adjectives[random(25)];
            label += ' ';
            label += colours[random(11)];
            label += ' ';
            label += nouns[random(13)];
            rows.push_back({ nextId_++, std::move(label) });
        }
        return rows;
    }

    // Every state edit goes through here, so the edit lands before the update is requested and the
    // next render sees it.
    void change(std::function<void()> edit)
    {
        edit();
        renderer_->requestUpdate();
    }

    ui::Node button(const char* id, const char* text, std::function<void()> action)
    {
        return div(cls("col-sm-6 smallpad"),
            ui::markup::button(attr("type", "button"), cls("btn btn-primary btn-block"), attr("id", id),
                on("click", [this, action] { change(action); }), text));
    }

    ui::Node renderRow(const Row& row, bool selected)
    {
        // The handlers copy the id instead of holding row, which points into rows_ and may be
        // moved or erased before a click.
        int id = row.id;
        return tr(attrIf(selected, "class", "danger"),
            td(cls("col-md-1"), std::to_string(id)),
            td(cls("col-md-4"), a(cls("lbl"), on("click", [this, id] { change([this, id] { selected_ = id; }); }), row.label)),
            td(cls("col-md-1"),
                a(cls("remove"), on("click", [this, id] { change([this, id] { removeRow(id); }); }),
                    span(cls("glyphicon glyphicon-remove"), attr("aria-hidden", "true")))),
            td(cls("col-md-6")));
    }

    void removeRow(int id)
    {
        // Removing an absent id leaves rows_ unchanged. Removing the selected id leaves selected_
        // matching no row.
        std::erase_if(rows_, [id](const Row& row) { return row.id == id; });
    }

    ui::Node render()
    {
        std::vector<ui::Node> rows;
        rows.reserve(rows_.size());
        for (auto& row : rows_) {
            bool selected = row.id == selected_;
            // The memo value folds in what renderRow reads besides the id: a leading '*' when the
            // row is selected, then the label, e.g. "*big red car".
            std::string memoKey = selected ? "*" : "";
            memoKey += row.label;
            // The key is the row id, which keeps a row's identity across swaps and removals.
            rows.push_back(memo(key(std::to_string(row.id)), std::move(memoKey), [this, &row, selected] {
                return renderRow(row, selected);
            }));
        }
        // Update appends " !!!" at indices 0, 10, 20 and so on. Swap exchanges indices 1 and 998
        // only when there are more than 998 rows. The input handler copies e.value before it
        // defers the edit.
        return el("bench-app",
            div(cls("jumbotron"),
                div(cls("row"),
                    button("run", "Create 1,000 rows", [this] { rows_ = build(1000); }),
                    button("runlots", "Create 10,000 rows", [this] { rows_ = build(10000); }),
                    button("add", "Append 1,000 rows", [this] { auto more = build(1000); rows_.insert(rows_.end(), more.begin(), more.end()); }),
                    button("update", "Update every 10th row", [this] { for (size_t i = 0; i < rows_.size(); i += 10) rows_[i].label += " !!!"; }),
                    button("clear", "Clear", [this] { rows_.clear(); }),
                    button("swaprows", "Swap Rows", [this] { if (rows_.size() > 998) std::swap(rows_[1], rows_[998]); }))),
            div(cls("typing"),
                input(attr("id", "draft"), attr("aria-label", "Draft"), value(draft_),
                    on("input", [this](ui::DomEvent& e) { change([this, text = e.value] { draft_ = text; ++keystrokes_; }); })),
                span(attr("id", "echo"), draft_),
                span(attr("id", "keystrokes"), std::to_string(keystrokes_))),
            table(cls("table table-hover table-striped test-data"), tbody(attr("id", "tbody"), std::move(rows))));
    }

    ui::Platform platform_;
    std::unique_ptr<ui::Renderer> renderer_;
    std::vector<Row> rows_;
    int nextId_ = 1;
    // 0 means no selection, since ids start at 1.
    int selected_ = 0;
    // Kept across builds, so each create continues the same sequence.
    uint32_t seed_ = 1;
    std::string draft_;
    int keystrokes_ = 0;
};

void start()
{
    // Static, so the app and its renderer outlive start; calling start again re-attaches and
    // replaces the renderer.
    static BenchApp app(ui::webPlatform());
    app.attach();
}

} // namespace

EMSCRIPTEN_BINDINGS(runtime_bench) { emscripten::function("start", &start); }
