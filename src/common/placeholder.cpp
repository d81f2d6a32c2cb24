// Keeps a library that has no source of its own yet buildable.
namespace corvane { inline void placeholderSymbol() {} }
