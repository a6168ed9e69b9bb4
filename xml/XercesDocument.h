// The Xerces-C adapter of the XML document interface: a DTD-validating load from a path,
// an http:// address or bytes in memory, and the node operations on Xerces's DOM.
#pragma once

#include <memory>

#include "xml/XmlDocument.h"

namespace marbelune {

std::unique_ptr<XmlDocument> CreerDocumentXerces(const XmlEnvironment& environment);

}  // namespace marbelune
