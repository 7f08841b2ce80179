// The File panel's file while another program's rename is heard before the rows show it.
import { getLeafName } from 'brenmoor-ui';
import { renamedTo } from '$lib/core/subject-key';
import type { FileEntry } from '$lib/explorer/file-entry';

/**
 * The selected files: the rows of the selected paths, and a row renamed moments ago under the new
 * name the selection already holds, before the rows show it.
 */
export function selectedThroughRenames(files: readonly FileEntry[], selectedPaths: readonly string[], found: FileEntry[]): FileEntry[] {
	if (found.length === selectedPaths.length) return found;
	const selected = new Set(selectedPaths);
	const shown = new Set(found.map((f) => f.path));
	const out = [...found];
	for (const f of files) {
		const to = shown.has(f.path) ? undefined : renamedTo(f.path);
		if (to === undefined || !selected.has(to) || shown.has(to)) continue;
		shown.add(to);
		out.push({ ...f, path: to, name: getLeafName(to) });
	}
	return out;
}
