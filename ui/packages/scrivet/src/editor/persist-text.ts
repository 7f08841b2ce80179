// The text a host stores for the editor's source: the emptied document (the one-space empty
// paragraph) is stored as an empty file, not as a file of one space.
import { EMPTY_PARAGRAPH_MARKER, isBlocklessSource } from '../model/empty';

export function textToPersist(source: string): string {
	return source === EMPTY_PARAGRAPH_MARKER || isBlocklessSource(source) ? '' : source;
}
