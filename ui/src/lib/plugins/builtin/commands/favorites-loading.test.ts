// @vitest-environment node
// Commands that change the favourites while the favourites' code is still loading.
import { describe, expect, it } from 'vitest';
import { builtinCommandProviders } from './providers';
import { fakeHost, fakePane, file, folder, sourceOver } from './test-support';
import type { BuiltinCommandContext } from './types';

const docs = { id: 'custom-1', kind: 'location' as const, label: 'docs', path: '/t/docs', parentId: null, order: 0 };
const pinned = { id: 'custom-2', kind: 'file' as const, label: 'p.jpg', path: '/t/x/p.jpg', parentId: null, order: 1 };

/** A host whose favourites manager comes only when the test lets its code in. */
function loadingSetup() {
	const pane = fakePane([file('a.txt'), folder('docs'), folder('x')]);
	const host = fakeHost(pane);
	host.favoriteItems = [docs, pinned];
	const manager = host.favorites!;
	host.favorites = undefined;
	let release!: () => void;
	const arrived = new Promise<void>((resolve) => (release = resolve));
	host.loadFavorites = () => arrived.then(() => (host.favorites = manager));
	const source = sourceOver(builtinCommandProviders(host), pane);
	const run = (id: string, target: BuiltinCommandContext['targetFile'], selected = target ? [target] : []) =>
		source.executeWithContext(id, source.contextForTarget(pane, target, selected));
	return { host, manager, release, run };
}

describe('a command that changes the favourites before their code is in', () => {
	it.each([
		['trashing a folder removes its favourite', 'core.file.delete', folder('docs'), undefined, { prompt: null }, [{ ...pinned, order: 0 }]],
		['trashing several removes theirs', 'core.file.deleteMulti', folder('docs'), [file('a.txt'), folder('docs')], { prompt: null }, [{ ...pinned, order: 0 }]],
		['renaming a folder follows it', 'core.file.rename', folder('docs'), undefined, { prompt: 'papers' }, [{ ...docs, path: '/t/papers', label: 'papers' }, pinned]],
		['flattening a folder follows what it moved', 'core.folder.flatten', folder('x'), undefined, { prompt: null }, [docs, { ...pinned, path: '/t/p.jpg' }]]
	])('%s once the code comes', async (_, id, target, selected, answers, expected) => {
		const s = loadingSetup();
		s.host.answers.prompt = answers.prompt;
		s.host.replies.rename_path_cmd = '/t/papers';
		s.host.replies.flatten_directory_cmd = [{ from: '/t/x/p.jpg', to: '/t/p.jpg', is_file: true, is_dir: false }];
		const ran = s.run(id, target, selected);
		await new Promise((resolve) => setTimeout(resolve, 10));
		expect(s.manager.items.map((i) => i.path)).toEqual(['/t/docs', '/t/x/p.jpg']);
		s.release();
		await ran;
		expect(s.manager.items).toEqual(expected.map((item) => expect.objectContaining(item)));
	});
});
