// The libxml2 adapter of the XML document interface: a DTD-validating load from a
// path, an http:// address or bytes, and the node operations on libxml2's tree.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xml/XmlDocument.h"

namespace marbelune {

class LibxmlDocument : public XmlDocument {
 public:
  explicit LibxmlDocument(XmlEnvironment environment);

  void LoadFromFile(const std::string& cheminOuAdresse) override;
  void LoadFromXML(const std::string& octets, const std::string& base) override;

  bool Active() const override { return document_ != nullptr; }
  void Close() override {
    document_.reset();
    dtdEmpruntee_.reset();
  }
  XmlNode DocumentElement() const override;
  std::string Encoding() const override;

 protected:
  XmlNodeType NodeType(void* node) const override;
  std::string NodeName(void* node) const override;
  bool NodeHasAttribute(void* node, const std::string& name) const override;
  std::string NodeAttribute(void* node, const std::string& name) const override;
  std::vector<std::pair<std::string, std::string>> NodeAttributes(void* node) const override;
  std::vector<XmlNode> NodeChildren(void* node) const override;

 private:
  struct LibererDocument {
    void operator()(xmlDoc* document) const {
      // A DTD lent by the run's cache is not the document's to free.
      if (document->extSubset != nullptr && document->extSubset->doc != document) document->extSubset = nullptr;
      xmlFreeDoc(document);
    }
  };

  // Parses `octets` with `adresse` (a URI, or empty) as the address of the document.
  void Analyser(const std::string& octets, const std::string& adresse);

  // The cached DTD the document points to, if any: released after the document.
  std::shared_ptr<const void> dtdEmpruntee_;
  std::unique_ptr<xmlDoc, LibererDocument> document_;
};

std::unique_ptr<XmlDocument> CreerDocumentLibxml(const XmlEnvironment& environment);

}  // namespace marbelune
