// An act begun on an item (a card dragged) names the entry its file is now, when the file was
// renamed or moved within the listing meanwhile.
import { afterEach, describe, expect, it } from 'vitest';
import { noteSubjectRenamed } from '$lib/core/subject-key';
import { NO_WORKSPACE, type WorkspaceFields } from '$lib/workspace/model/workspace-fields';
import { entry, quietPane } from './test-entries';
import { entryNow } from './entry-now';
import { ViewManager } from './view-manager.svelte';

describe('the entry a drag begun on a path names when it ends', () => {
	let vm: ViewManager | undefined;
	afterEach(() => vm?.destroy());

	it.each<[string, string[], Partial<WorkspaceFields>, [string, string] | null, string | null]>([
		['the file still there', ['a.txt', 'b.txt'], {}, null, 'a.txt'],
		['renamed, its member at the new name', ['b.txt', 'moved.txt'], { memberIdAt: (p) => (p === '/t/a.txt' ? 'm1' : undefined), pathForFileId: (m) => (m === 'm1' ? '/t/moved.txt' : undefined) }, null, 'moved.txt'],
		['renamed, only the rename heard (no member yet)', ['b.txt', 'heard.txt'], {}, ['/t/a.txt', '/t/heard.txt'], 'heard.txt'],
		['renamed to a name the listing does not show', ['b.txt'], {}, ['/t/a.txt', '/t/gone.txt'], null],
		['gone, nothing known of it', ['b.txt'], {}, null, null]
	])('%s', (_name, listed, workspace, heard, expected) => {
		if (heard) noteSubjectRenamed(...heard);
		const files = listed.map((name) => entry(name));
		vm = new ViewManager({ ...quietPane(() => files), workspace: () => ({ ...NO_WORKSPACE, ...workspace }) });
		expect(entryNow(vm.sortedFiles, vm.identity, '/t/a.txt')?.name ?? null).toBe(expected);
	});
});
