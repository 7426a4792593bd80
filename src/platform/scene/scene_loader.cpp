/*
 * Turns JSON documents into scenes, node templates and data assets, and caches finished templates
 * and assets under their file path. Nodes are read in two passes: the first builds the tree and
 * attaches components with unread fields, the second fills the fields, so a link can name a node
 * that stands later in the file. Reading a field may call back into the load to resolve a link or
 * asset, which can load a further file through the cache. Loads in progress share a table that
 * catches files containing themselves and a node count that caps the total.
 */
#include "platform/scene/scene_loader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "platform/core/json_file.h"

#include "platform/scene/component.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene_node.h"

namespace truck {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
  // tolower takes an int that must fit an unsigned char, so a negative char (part of a UTF-8 name,
  // say) is converted first.
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

bool isImage(const std::string& ext) { return ext == ".png" || ext == ".jpg" || ext == ".jpeg"; }
bool isSound(const std::string& ext) {
  return ext == ".wav" || ext == ".ogg" || ext == ".mp3" || ext == ".flac";
}

// Every described field of an object by name, gathered in one pass.
struct FieldTable : Describer {
  // Holds clones, so the entries can be used after the visit that reported them has ended.
  std::vector<std::pair<std::string, std::unique_ptr<FieldAccess>>> fields;
  void onField(std::string_view n, FieldAccess& f) override { fields.emplace_back(std::string(n), f.clone()); }
  // Searches in the order of description; if two fields share a name, the first one wins.
  FieldAccess* find(std::string_view n) const {
    for (auto& [name, f] : fields)
      if (name == n) return f.get();
    return nullptr;
  }
  // The list shown in the message about an unknown field, such as "speed, mass", or "none" for an
  // object without fields.
  std::string names() const {
    std::string s;
    for (auto& [name, f] : fields) s += (s.empty() ? "" : ", ") + name;
    return s.empty() ? "none" : s;
  }
};

// Removes a file from the being-loaded set however its load ends.
struct LoadingGuard {
  std::unordered_map<std::string, SceneNode*>& set;
  std::string key;
  LoadingGuard(std::unordered_map<std::string, SceneNode*>& s, std::string k) : set(s), key(std::move(k)) {
    // Null means the file's tree is not complete yet. templateNode() replaces it with the root
    // once there is a tree to link to; for a data asset it stays null.
    set[key] = nullptr;
  }
  // Runs on an exception too, so a failed file can be tried again instead of being taken for one
  // that contains itself.
  ~LoadingGuard() { set.erase(key); }
};

// The size of a subtree, its top node included: a root with one child that has one child gives
// nodes 3, levels 3.
struct TreeSize {
  size_t nodes = 0;
  int levels = 0;
};
TreeSize treeSize(const SceneNode& n) {
  TreeSize t{1, 1};
  for (auto& c : n.children()) {
    TreeSize s = treeSize(*c);
    t.nodes += s.nodes;
    // A child's levels count from the child, so one is added for this node; the deepest branch
    // decides.
    t.levels = std::max(t.levels, s.levels + 1);
  }
  return t;
}

}  // namespace

// ---- one file being read ----

// A scene, template or data-asset file while it loads: builds its nodes and
// resolves the links its fields hold.
class FileLoad : public LinkResolver {
 public:
  // Decides where a link starting with '/' is looked up: in the scene, in the template's own tree,
  // or nowhere for a data asset.
  enum Kind { SceneFile, TemplateFile, AssetFile };
  // A component whose fields wait for the second pass. It owns nothing: the component belongs to
  // its node and json points into the document being read, so both must stay in place until
  // readPending() has run.
  struct Pending {
    Component* component;
    const Json* json;
    std::string nodePath;
  };

  // dir_ is taken from file_, not from the parameter, which has been moved from by then; this
  // relies on file_ being declared before dir_.
  FileLoad(Runtime& rt, AssetCache& cache, fs::path file, Kind kind)
      : rt_(rt), cache_(cache), file_(std::move(file)), dir_(file_.parent_path()), kind_(kind) {}

  Scene* scene = nullptr;     // a scene file's scene
  SceneNode* root = nullptr;  // a template file's root, once built
  std::vector<Pending> pending;

  const fs::path& file() const { return file_; }

  [[noreturn]] void fail(const std::string& nodePath, const std::string& what) const {
    if (nodePath.empty()) throw SceneLoadError(file_.string() + ": " + what);
    throw SceneLoadError(file_.string() + ": node " + nodePath + ": " + what);
  }

  // Relative paths start at the folder of the file that holds them: "../props/crate.json" in
  // levels/a.json gives props/crate.json.
  fs::path resolvePath(const std::string& rel) const {
    fs::path p(rel);
    return (p.is_absolute() ? p : dir_ / p).lexically_normal();
  }

  // depth: levels above this node (0 for a top node).
  std::unique_ptr<SceneNode> buildNode(const Json& j, const std::string& parentPath, int depth = 0);
  // Reads the fields of one object from j (all keys but "type").
  void readFields(Describable& obj, const Json& j, const std::string& typeName, const std::string& nodePath,
                  Component* asComponent);
  // The second pass, run once the whole tree stands. Files loaded on the way get a FileLoad of
  // their own, so this list does not grow while it is walked.
  void readPending() {
    for (auto& p : pending) readFields(*p.component, *p.json, p.component->typeName(), p.nodePath, p.component);
    pending.clear();
  }

  SceneNode* resolveNode(const std::string& path) override;
  std::shared_ptr<Describable> resolveAsset(const std::string& path) override;

 private:
  void place(SceneNode& n, const Json& j, const std::string& path);
  // Adds nodes to the running load's count, refusing what passes the cap.
  void count(const std::string& path, size_t nodes, const std::string& what) {
    // A template's nodes count when it is built and again for each copy: a template of 10 nodes,
    // first loaded here and copied three times, adds 40.
    cache_.nodesMade_ += nodes;
    if (cache_.nodesMade_ > kMaxSceneNodes)
      fail(path, what + " takes the load past " + std::to_string(kMaxSceneNodes) +
                     " nodes (templates included)");
  }

  Runtime& rt_;
  AssetCache& cache_;
  // Keep this order: the constructor derives dir_ from file_.
  fs::path file_, dir_;
  Kind kind_;
};

// Applies the keys shared by plain nodes and template copies. An absent key changes nothing, so a
// copy keeps what its template had there.
void FileLoad::place(SceneNode& n, const Json& j, const std::string& path) {
  if (auto it = j.find("tag"); it != j.end()) {
    if (!it->is_string()) fail(path, "\"tag\" expects a string, found " + briefJson(*it));
    n.setTag(it->get<std::string>());
  }
  if (auto it = j.find("active"); it != j.end()) {
    if (!it->is_boolean()) fail(path, "\"active\" expects a boolean, found " + briefJson(*it));
    n.setActive(it->get<bool>());
  }
  auto vec = [&](const char* key, auto apply) {
    auto it = j.find(key);
    if (it == j.end()) return;
    Vec3 v;
    try {
      // No link resolver is passed, since a vector holds no links.
      FieldCodec<Vec3>::read(v, *it, nullptr);
    } catch (const FieldError& e) {
      fail(path, std::string("\"") + key + "\": " + e.what());
    }
    apply(v);
  };
  Transform& t = n.transform();
  vec("position", [&](Vec3 v) { t.setLocalPosition(v); });
  vec("rotation", [&](Vec3 v) { t.setLocalRotation(quatFromEuler(v)); });
  vec("scale", [&](Vec3 v) { t.setLocalScale(v); });
}

// Builds one node with its subtree, or a copy of a template, and checks as it goes. Component
// fields are not read here but queued in pending. The path is gathered for messages and shows "?"
// while the name is missing or not a string.
std::unique_ptr<SceneNode> FileLoad::buildNode(const Json& j, const std::string& parentPath, int depth) {
  if (!j.is_object()) fail(parentPath.empty() ? "/" : parentPath + "/", "a node is an object, found " + briefJson(j));
  auto nameIt = j.find("name");
  bool isCopy = j.contains("template");
  std::string shownName = nameIt != j.end() && nameIt->is_string() ? nameIt->get<std::string>() : "?";
  std::string path = parentPath + "/" + shownName;
  if (nameIt == j.end()) {
    if (!isCopy) fail(path, "a node needs a \"name\"");
  } else {
    if (!nameIt->is_string()) fail(path, "\"name\" expects a string, found " + briefJson(*nameIt));
    const std::string& name = nameIt->get_ref<const std::string&>();
    if (name.empty()) fail(path, "\"name\" is empty");
    // '/' separates the steps of a node path, so a name holding one could not be reached by a
    // link.
    if (name.find_first_of("/#") != std::string::npos) fail(path, "a name cannot hold '/' or '#'");
  }

  // Checked before going down to the children, which also bounds the recursion. Depth starts at 0,
  // so the deepest node allowed is at kMaxNodeDepth - 1.
  if (depth >= kMaxNodeDepth) fail(path, "nodes nested deeper than " + std::to_string(kMaxNodeDepth) + " levels");

  std::unique_ptr<SceneNode> node;
  if (isCopy) {
    // Components and children come from the template alone, so they are refused here rather than
    // silently ignored.
    for (auto& [k, v] : j.items())
      if (k != "template" && k != "name" && k != "tag" && k != "active" && k != "position" && k != "rotation" &&
          k != "scale")
        fail(path, "unknown key \"" + k + "\" beside \"template\" (a copy takes name, tag, active and placement)");
    const Json& t = j["template"];
    if (!t.is_string()) fail(path, "\"template\" expects a file path, found " + briefJson(t));
    SceneNode* tpl = nullptr;
    try {
      // Loads the template in full, fields included, unless it is cached. The copy is therefore
      // made from a tree whose links are already resolved.
      tpl = &cache_.templateNode(resolvePath(t.get<std::string>()));
    } catch (const SceneLoadError& e) {
      fail(path, "template " + t.get<std::string>() + ": " + e.what());
    }
    // The template was checked from depth 0 in its own file, so its levels are measured again from
    // here. With a limit of 10, a template of 3 levels fits at depth 7 (7 + 3 = 10) but not at
    // depth 8.
    TreeSize size = treeSize(*tpl);
    if (depth + size.levels > kMaxNodeDepth)
      fail(path, "template " + t.get<std::string>() + " copied here nests nodes deeper than " +
                     std::to_string(kMaxNodeDepth) + " levels");
    // Counted before copying, so a copy past the cap is never made.
    count(path, size.nodes, "template " + t.get<std::string>() + " copied here");
    // Copying is a Scene method, but the scene being loaded is not at hand here and a template has
    // none. This spare scene only does the copying; the copy joins no scene yet.
    if (!cache_.scratch_) cache_.scratch_ = std::make_unique<Scene>(rt_, "");
    node = cache_.scratch_->copyTree(*tpl);
    // Without a name of its own the copy keeps the template's, and the path drops its "?" for that
    // name in later messages.
    if (nameIt != j.end()) node->setName(nameIt->get<std::string>());
    else path = parentPath + "/" + node->name();
    place(*node, j, path);
    return node;
  }

  for (auto& [k, v] : j.items())
    if (k != "name" && k != "tag" && k != "active" && k != "position" && k != "rotation" && k != "scale" &&
        k != "components" && k != "children")
      fail(path, "unknown key \"" + k + "\"");
  count(path, 1, "this node");
  node = std::make_unique<SceneNode>(nameIt->get<std::string>());
  place(*node, j, path);

  if (auto it = j.find("components"); it != j.end()) {
    if (!it->is_array()) fail(path, "\"components\" expects a list, found " + briefJson(*it));
    for (size_t i = 0; i < it->size(); ++i) {
      const Json& c = (*it)[i];
      std::string at = "component " + std::to_string(i) + ": ";
      if (!c.is_object()) fail(path, at + "expected {\"type\": NAME, ...}, found " + briefJson(c));
      auto ty = c.find("type");
      if (ty == c.end() || !ty->is_string()) fail(path, at + "needs a \"type\" naming a component type");
      const std::string& type = ty->get_ref<const std::string&>();
      const TypeRegistry::Entry* e = rt_.types().find(type);
      if (!e) fail(path, "unknown component type \"" + type + "\"");
      if (!e->isComponent) fail(path, "\"" + type + "\" is a data asset type, not a component");
      // The downcast holds because isComponent was checked just above; the new owner takes the
      // released pointer at once.
      std::unique_ptr<Component> comp(static_cast<Component*>(e->create().release()));
      // Noted before the move below empties comp. The node then owns the component and keeps it
      // alive for the second pass.
      pending.push_back({comp.get(), &c, path});
      node->attach(std::move(comp));
    }
  }
  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) fail(path, "\"children\" expects a list, found " + briefJson(*it));
    // File order becomes child order, which is what "Name[2]" counts by.
    for (auto& ch : *it) node->addChild(buildNode(ch, path, depth + 1));
  }
  return node;
}

// Fills one object from its JSON. Fields the JSON leaves out keep the values they were created
// with, and an unknown key is an error, so a misspelt field does not pass unnoticed.
void FileLoad::readFields(Describable& obj, const Json& j, const std::string& typeName, const std::string& nodePath,
                          Component* asComponent) {
  FieldTable table;
  table.visit(obj);
  // The start of a message; a data asset has no node path, so its messages go straight from file
  // to field.
  auto where = [&](const std::string& field) {
    std::string s = file_.string() + ": ";
    if (!nodePath.empty()) s += "node " + nodePath + ", component " + typeName + ", ";
    return s + "field \"" + field + "\": ";
  };
  for (auto& [key, value] : j.items()) {
    if (key == "type") continue;
    FieldAccess* f = table.find(key);
    try {
      if (!f) {
        // "enabled" is handled here only if the component describes no field of that name itself;
        // a described one takes precedence.
        if (asComponent && key == "enabled") {
          if (!value.is_boolean()) throw FieldError("expected a boolean, found " + briefJson(value));
          asComponent->setEnabled(value.get<bool>());
          continue;
        }
        throw FieldError("unknown field of " + typeName + " (its fields: " + table.names() + ")");
      }
      f->read(value, this);
    } catch (const FieldError& e) {
      // Errors of the field itself and, below, of a file loaded for it both gain this position, so
      // a failure deep in nested files reads as a chain from the outermost file inwards.
      throw SceneLoadError(where(key) + e.what());
    } catch (const SceneLoadError& e) {
      throw SceneLoadError(where(key) + e.what());
    }
  }
}

// Called while a field is read. A path starting with '/' names a node in a tree; otherwise it is a
// template file, and the link leads to the cached template itself, not to a copy.
SceneNode* FileLoad::resolveNode(const std::string& path) {
  if (path.empty()) throw FieldError("an empty link (an empty link is null)");
  if (path[0] == '/') {
    SceneNode* n = nullptr;
    if (kind_ == SceneFile && scene) {
      // The new scene is searched first, so its node wins over a surviving one with the same path.
      n = scene->findNode(path);
      // Nodes surviving from the running scene keep their paths.
      if (!n && &rt_.scene() != scene) {
        Scene& cur = rt_.scene();
        if (SceneNode* s = cur.findNode(path)) {
          // Survival is asked of the top-level node, since a whole tree is kept or dropped
          // together.
          SceneNode* top = s;
          while (top->parent()) top = top->parent();
          if (cur.survivesLoads(*top)) n = s;
        }
      }
    } else if (kind_ == TemplateFile && root) {
      // The template's own tree: paths begin with its root's name.
      std::string_view p = path;
      // For "/Crate/Lid", end is 6, first is "Crate" and the rest, "/Lid", is looked up among the
      // root's children. "/Crate" alone is the root.
      size_t end = p.find('/', 1);
      std::string_view first = p.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
      // A template has a single root, so the only index it can carry is [0].
      if (first == root->name() || first == root->name() + "[0]") {
        n = root;
        if (end != std::string_view::npos) n = findNodeByPath(root->children(), p.substr(end));
      }
    } else if (kind_ == AssetFile) {
      throw FieldError("link " + path + ": a data asset can only name template files, not scene nodes");
    }
    if (!n) throw FieldError("link " + path + " leads to no node");
    return n;
  }
  if (lower(fs::path(path).extension().string()) != ".json")
    throw FieldError("link " + path + " is neither a path from the top (/Root/Child) nor a template file (name.json)");
  fs::path file = resolvePath(path);
  std::string key = AssetCache::keyOf(file);
  // Asked before templateNode(), which refuses a file in progress. Two templates may thus link to
  // each other: while A reads its fields, B can link to A's finished tree. If B is loaded because
  // A's tree copies it, A is still null and the link fails.
  if (auto it = cache_.loading_.find(key); it != cache_.loading_.end()) {
    if (it->second) return it->second;
    throw FieldError("template " + path + " contains a link to itself before its tree is complete");
  }
  return &cache_.templateNode(file);
}

std::shared_ptr<Describable> FileLoad::resolveAsset(const std::string& path) {
  if (path.empty()) throw FieldError("an empty asset path");
  return cache_.asset(resolvePath(path));
}

// ---- reading files ----

std::string fmtSeconds(double s) {
  // "%g" drops trailing zeros (0.02 stays "0.02") and writes at most six significant digits, so
  // the buffer is ample.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", s);
  return buf;
}

// Turns a file error into SceneLoadError, the type the loads above catch to add their position.
Json readJsonFile(const fs::path& file) {
  try {
    return readJsonInput(file);
  } catch (const InputFileError& e) {
    throw SceneLoadError(e.what());
  }
}

// ---- the cache ----

AssetCache::AssetCache(Runtime& rt) : runtime_(rt) {}
AssetCache::~AssetCache() = default;

// Gives different spellings of one path the same key, so a file is loaded once and self-reference
// is noticed. If the path cannot be resolved on disk, it is only tidied as text.
std::string AssetCache::keyOf(const fs::path& file) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(file, ec), ec);
  if (ec) p = fs::absolute(file).lexically_normal();
  return p.string();
}

// Returns the one shared template for a file, loading it on first use. It is cached only after all
// its fields are read, so a failed load leaves nothing behind in templates_.
SceneNode& AssetCache::templateNode(const fs::path& file) {
  std::string key = keyOf(file);
  if (auto it = templates_.find(key); it != templates_.end()) return *it->second;
  // Must come before the guard is made: a second guard would reset the outer load's entry and
  // erase it early.
  if (loading_.count(key)) throw SceneLoadError(file.string() + ": the template contains a copy of itself");
  // A template met inside another load adds to that load's count; resetting it there would let
  // nesting get round the cap.
  if (loading_.empty() && !sceneLoading_) nodesMade_ = 0;  // a load of its own
  Json doc = readJsonFile(file);
  if (!doc.is_object()) throw SceneLoadError(file.string() + ": a template file holds one node object");
  if (doc.contains("nodes")) throw SceneLoadError(file.string() + ": is a scene file, not a template of one node");
  if (doc.contains("type")) throw SceneLoadError(file.string() + ": is a data asset, not a node template");
  LoadingGuard guard(loading_, key);
  FileLoad load(runtime_, *this, file, FileLoad::TemplateFile);
  auto root = load.buildNode(doc, "");
  load.root = root.get();
  // From here links may lead to this root. It has to happen between the two passes: earlier there
  // is no tree, later the fields that link back would already have failed.
  loading_[key] = root.get();
  load.readPending();
  SceneNode& ref = *root;
  // Moving the pointer does not move the node, so ref and links to it stay valid.
  templates_[key] = std::move(root);
  return ref;
}

// Returns the shared object for a file, so fields naming the same file get the same asset. Unlike
// a template, an asset cannot be linked to while it loads.
std::shared_ptr<Describable> AssetCache::asset(const fs::path& file) {
  std::string key = keyOf(file);
  if (auto it = assets_.find(key); it != assets_.end()) return it->second;
  if (loading_.count(key)) throw SceneLoadError(file.string() + ": the asset refers to itself");
  std::string ext = lower(file.extension().string());
  std::shared_ptr<Describable> made;
  auto create = [&](const std::string& type) {
    const TypeRegistry::Entry* e = runtime_.types().find(type);
    if (!e) throw SceneLoadError(file.string() + ": unknown data asset type \"" + type + "\"");
    if (e->isComponent)
      throw SceneLoadError(file.string() + ": \"" + type + "\" is a component type, not a data asset");
    return std::shared_ptr<Describable>(e->create());
  };
  if (ext == ".json") {
    Json doc = readJsonFile(file);
    if (!doc.is_object()) throw SceneLoadError(file.string() + ": a data asset is a JSON object");
    LoadingGuard guard(loading_, key);
    FileLoad load(runtime_, *this, file, FileLoad::AssetFile);
    std::string type;
    if (auto ty = doc.find("type"); ty != doc.end()) {
      if (!ty->is_string()) throw SceneLoadError(file.string() + ": \"type\" expects a type name, found " + briefJson(*ty));
      type = ty->get<std::string>();
    } else {
      // A file without "type" counts as a material if it holds color, emission or both and nothing
      // else. An empty object does not, and one stray key is enough to refuse it.
      bool material = !doc.empty();
      for (auto& [k, v] : doc.items()) material = material && (k == "color" || k == "emission");
      if (!material) {
        if (doc.contains("nodes")) throw SceneLoadError(file.string() + ": is a scene file, not an asset");
        if (doc.contains("name") || doc.contains("template"))
          throw SceneLoadError(file.string() + ": is a node template, not a data asset");
        throw SceneLoadError(file.string() +
                             ": is no data asset ({\"type\": NAME, ...}) or material ({\"color\": [..], \"emission\": [..]})");
      }
      type = "Material";
    }
    made = create(type);
    // With no component given, "enabled" has no special meaning here and must be a described
    // field.
    load.readFields(*made, doc, type, "", nullptr);
  } else if (isImage(ext) || isSound(ext)) {
    std::error_code ec;
    // With an error code passed, a missing or unreadable path gives false instead of a filesystem
    // exception.
    if (!fs::is_regular_file(file, ec)) throw SceneLoadError(file.string() + ": no such file");
    made = create(isImage(ext) ? "Picture" : "AudioClip");
    if (!readField(*made, "file", Json(fs::absolute(file).lexically_normal().string())))
      throw SceneLoadError(file.string() + ": the asset type has no \"file\" field");
    // The result is ignored because a name is optional for the type, while "file" above is
    // required; horn.wav gets the name "horn".
    readField(*made, "name", Json(file.stem().string()));
  } else {
    throw SceneLoadError(file.string() + ": unknown kind of asset (expected .json, .png, .jpg, .wav, .ogg, .mp3)");
  }
  assets_[key] = made;
  return made;
}

// ---- scenes ----

struct SceneLoadJob::Impl {
  Runtime& rt;
  AssetCache& cache;
  fs::path file;
  // Pending components point into this document, so it must not be changed or moved between
  // buildTree() and the end of resolveFields().
  Json doc;
  bool haveDoc = false;
  std::unique_ptr<Scene> scene;
  FileLoad load;
  // f is copied rather than moved because both file and load need it.
  Impl(Runtime& r, AssetCache& c, fs::path f) : rt(r), cache(c), file(f), load(r, c, f, FileLoad::SceneFile) {}
};

SceneLoadJob::SceneLoadJob(Runtime& rt, AssetCache& cache, fs::path file)
    : impl_(std::make_unique<Impl>(rt, cache, std::move(file))) {}

SceneLoadJob::SceneLoadJob(Runtime& rt, AssetCache& cache, Json scene, fs::path file)
    : impl_(std::make_unique<Impl>(rt, cache, std::move(file))) {
  // With the document given, nothing is read from disk for the scene itself; file still serves for
  // messages and as the base of relative paths.
  impl_->doc = std::move(scene);
  impl_->haveDoc = true;
}

// Defined here because deleting Impl needs its full type.
SceneLoadJob::~SceneLoadJob() = default;

// The first pass for a scene: checks the document, makes the scene and builds its nodes. Repeated
// calls after a success do nothing.
void SceneLoadJob::buildTree() {
  if (built_) return;
  Impl& m = *impl_;
  m.cache.nodesMade_ = 0;
  // While the flag is set, templates copied into the scene add to its count instead of starting
  // their own. The destructor clears it on an exception too.
  struct Loading {
    bool& flag;
    explicit Loading(bool& f) : flag(f) { flag = true; }
    ~Loading() { flag = false; }
  } loading(m.cache.sceneLoading_);
  if (!m.haveDoc) {
    m.doc = readJsonFile(m.file);
    m.haveDoc = true;
  }
  const Json& d = m.doc;
  auto fail = [&](const std::string& what) -> void { throw SceneLoadError(m.file.string() + ": " + what); };
  if (!d.is_object()) fail("a scene file is an object {\"name\": ..., \"nodes\": [...]}");
  for (auto& [k, v] : d.items())
    if (k != "name" && k != "settings" && k != "nodes") {
      if (k == "template" || k == "components" || k == "children")
        fail("is a node template, not a scene (a scene has \"nodes\")");
      fail("unknown key \"" + k + "\" (a scene has name, settings and nodes)");
    }
  // The default name: levels/harbor.json gives "harbor".
  std::string name = m.file.stem().string();
  if (auto it = d.find("name"); it != d.end()) {
    if (!it->is_string()) fail("\"name\" expects a string, found " + briefJson(*it));
    name = it->get<std::string>();
  }
  m.scene = std::make_unique<Scene>(m.rt, name);
  if (auto it = d.find("settings"); it != d.end()) {
    if (!it->is_object()) fail("\"settings\" expects an object, found " + briefJson(*it));
    for (auto& [k, v] : it->items()) {
      try {
        if (k == "fixedStep") {
          // Read into a local so that a value out of range never reaches the settings. The check
          // below is written as a negated range so that it refuses NaN as well.
          float step = 0;
          FieldCodec<float>::read(step, v, nullptr);
          // Tiny steps would never let the frame's step loop end; huge ones skip physics.
          if (!(step >= kMinFixedStep && step <= kMaxFixedStep))
            throw FieldError("must be from " + fmtSeconds(kMinFixedStep) + " to " + fmtSeconds(kMaxFixedStep) +
                             " seconds, found " + briefJson(v));
          m.scene->settings().fixedStep = step;
        } else if (k == "screen") {
          FieldCodec<Vec2>::read(m.scene->settings().screen, v, nullptr);
        } else {
          throw FieldError("unknown setting (settings are fixedStep and screen)");
        }
      } catch (const FieldError& e) {
        fail("settings \"" + k + "\": " + e.what());
      }
    }
  }
  m.load.scene = m.scene.get();
  if (auto it = d.find("nodes"); it != d.end()) {
    if (!it->is_array()) fail("\"nodes\" expects a list, found " + briefJson(*it));
    // Each top node joins the scene as soon as it is built, but links wait until the last one is
    // in, since they are searched for in the scene.
    for (auto& n : *it) m.scene->adopt(m.load.buildNode(n, ""));
  }
  built_ = true;
}

// The second pass. Links to surviving nodes are looked up in the scene running at this moment, so
// those nodes must already be marked to survive.
void SceneLoadJob::resolveFields() {
  buildTree();
  if (resolved_) return;
  impl_->load.readPending();
  resolved_ = true;
}

// Runs whatever passes are still due and gives up ownership. The scene has not begun yet, and a
// second call returns null.
std::unique_ptr<Scene> SceneLoadJob::take() {
  resolveFields();
  return std::move(impl_->scene);
}

std::unique_ptr<Scene> loadSceneFile(Runtime& rt, AssetCache& cache, const fs::path& file) {
  SceneLoadJob job(rt, cache, file);
  return job.take();
}

std::unique_ptr<Scene> loadSceneJson(Runtime& rt, AssetCache& cache, const Json& scene, const fs::path& file) {
  SceneLoadJob job(rt, cache, scene, file);
  return job.take();
}

}  // namespace truck
