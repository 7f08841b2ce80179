// The workspace property menu, composed into property rows when the workspace feature provides it.
import type { MenuItem } from '../menu/types';

let composer: ((items: MenuItem[], property: unknown, pane: unknown) => MenuItem[]) | null = null;

export function setPropertyMenuComposer(next: ((items: MenuItem[], property: unknown, pane: unknown) => MenuItem[]) | null): void {
	composer = next;
}

export function getPropertyMenuComposer() {
	return composer;
}
