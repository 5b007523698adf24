// What a wasm module's binary says of its memory, read from its sections (no instance made):
// the memory's first and largest size, the stack pointer's first value (emscripten lays the
// memory out as the static data, then the stack, growing down from there, then the heap), and
// where the static data ends.
const PAGE = 65536;

export function memoryOf(bytes) {
  let at = 8;
  // LEB128, unsigned or signed.
  const leb = (isSigned) => {
    let value = 0,
      shift = 0,
      byte;
    do {
      byte = bytes[at++];
      value += (byte & 0x7f) * 2 ** shift;
      shift += 7;
    } while (byte & 0x80);
    return isSigned && byte & 0x40 ? value - 2 ** shift : value;
  };
  const unsigned = () => leb(false);
  const signed = () => leb(true);
  const limits = () => {
    const flags = unsigned();
    const initial = unsigned();
    return { initial: initial * PAGE, maximum: flags & 1 ? unsigned() * PAGE : null };
  };
  const name = () => {
    const length = unsigned();
    at += length;
  };
  const found = { memory: null, stackTop: null, dataEnd: 0 };
  while (at < bytes.length) {
    const id = bytes[at++];
    const size = unsigned();
    const end = at + size;
    if (id === 2) {
      // Imports: a memory may come from the page.
      for (let n = unsigned(); n > 0; --n) {
        name();
        name();
        const kind = bytes[at++];
        if (kind === 0) unsigned();
        else if (kind === 1) {
          at += 1;
          limits();
        } else if (kind === 2) found.memory = limits();
        else at += 2;
      }
    } else if (id === 5 && unsigned() > 0) found.memory = limits();
    else if (id === 6) {
      // The first global, mutable i32, is the stack pointer.
      const count = unsigned();
      if (count > 0 && bytes[at] === 0x7f && bytes[at + 1] === 1 && bytes[at + 2] === 0x41) {
        at += 3;
        found.stackTop = signed();
      }
    } else if (id === 11) {
      for (let n = unsigned(); n > 0; --n) {
        const flags = unsigned();
        let offset = null;
        if (flags === 0 && bytes[at] === 0x41) {
          at += 1;
          offset = signed();
          at += 1; // end
        } else if (flags === 2) throw new Error('a data segment of another memory');
        const length = unsigned();
        at += length;
        if (offset !== null) found.dataEnd = Math.max(found.dataEnd, offset + length);
      }
    }
    at = end;
  }
  if (!found.memory) throw new Error('the module has no memory');
  return found;
}
