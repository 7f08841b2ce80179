// Where an act begun on a listed item (a card dragged) lands when the item's file was renamed or
// moved within the listing meanwhile.
import { renamedTo } from '$lib/core/subject-key';
import type { FileEntry } from '../file-entry';
import type { EditIdentity } from './edit-session.svelte';

/**
 * The entry of `listing` an act begun on the item at `path` names now: the one there, else the one
 * at its member's path, else where a rename the window heard put it.
 */
export function entryNow(listing: readonly FileEntry[], identity: EditIdentity, path: string): FileEntry | undefined {
	const at = (p: string) => listing.find((f) => f.path === p);
	const here = at(path);
	if (here) return here;
	const member = identity.memberWasAt?.(path) ?? identity.memberOf(path);
	const moved = member === undefined ? undefined : identity.pathOf(member);
	const to = moved !== undefined && moved !== path ? moved : renamedTo(path);
	return to === undefined ? undefined : at(to);
}
