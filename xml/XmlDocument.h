// The XML document interface behind `XMLDocument1` and every parsed link target:
// a validating DOM parser that loads by path, http:// address or bytes in memory,
// and the node operations the checks walk with. Adapters: libxml2, Xerces-C.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace marbelune {

class CacheDTD;
class HttpClient;
class XmlDocument;

enum class XmlNodeType { Element, Text, CData, Comment, ProcessingInstruction, Other };

// A light handle on a node owned by its document; valid while the document stays loaded.
class XmlNode {
 public:
  XmlNode() = default;
  XmlNode(const XmlDocument* document, void* handle) : document_(document), handle_(handle) {}

  bool IsNull() const { return handle_ == nullptr; }
  XmlNodeType Type() const;
  // Qualified name as written ("rdf:RDF", "html"); "#text" and the like for other nodes.
  std::string Name() const;
  bool HasAttribute(const std::string& qualifiedName) const;
  // Value of the attribute by qualified name; empty when absent. "xmlns" and
  // "xmlns:p" read namespace declarations made on this element.
  std::string Attribute(const std::string& qualifiedName) const;
  // Every attribute in document order, namespace declarations included: (name, value).
  std::vector<std::pair<std::string, std::string>> Attributes() const;
  std::vector<XmlNode> Children() const;
  // First child element with this qualified name; a null node when there is none.
  XmlNode FirstChild(const std::string& qualifiedName) const;

  void* Handle() const { return handle_; }

 private:
  const XmlDocument* document_ = nullptr;
  void* handle_ = nullptr;
};

// Where a parser finds what documents refer to.
struct XmlEnvironment {
  // Fetches every http:// document, DTD and entity; never null.
  HttpClient* http = nullptr;
  // "DTD locales": folder of local copies ("<program folder>/http/"); an http://host/path
  // that exists under it is read from there. Empty when the option is off.
  std::string dossierDTD;
  // The DTDs parsed during the run, reused by the documents that name them after; null
  // when every document parses its own.
  std::shared_ptr<CacheDTD> cacheDTD;
};

class XmlDocument {
 public:
  explicit XmlDocument(XmlEnvironment environment) : environment_(std::move(environment)) {}
  virtual ~XmlDocument() = default;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Loads, resolves the DTD and external entities, validates. On any failure raises
  // ErreurMarbelune whose message is: reason, CR LF, "Line: N", CR LF, at most 40
  // characters of the failing line's source text. A document without DOCTYPE is only
  // checked for well-formedness.
  virtual void LoadFromFile(const std::string& cheminOuAdresse) = 0;
  // The same from bytes; the encoding comes from the bytes themselves (byte-order
  // mark, else the declaration, else UTF-8). `base` (the document's own path or
  // address) resolves relative references.
  virtual void LoadFromXML(const std::string& octets, const std::string& base) = 0;

  virtual bool Active() const = 0;
  virtual void Close() = 0;
  virtual XmlNode DocumentElement() const = 0;
  // Encoding named by the XML declaration; empty without declaration or encoding.
  virtual std::string Encoding() const = 0;

  const XmlEnvironment& Environment() const { return environment_; }

 protected:
  friend class XmlNode;
  virtual XmlNodeType NodeType(void* node) const = 0;
  virtual std::string NodeName(void* node) const = 0;
  virtual bool NodeHasAttribute(void* node, const std::string& name) const = 0;
  virtual std::string NodeAttribute(void* node, const std::string& name) const = 0;
  virtual std::vector<std::pair<std::string, std::string>> NodeAttributes(void* node) const = 0;
  virtual std::vector<XmlNode> NodeChildren(void* node) const = 0;
  XmlNode Wrap(void* handle) const { return XmlNode(this, handle); }

 private:
  XmlEnvironment environment_;
};

// Builds the report text of a failed load, the same for every parser.
std::string RapportErreurChargement(const std::string& raison, long ligne,
                                    const std::string& texteSource);

}  // namespace marbelune
