// The preload lists of dynamic imports. At each dynamic import Vite lists the chunks the imported one
// needs, so that they load side by side and not import by import. The code a page starts with carries
// its lists in every start: there they name only the stylesheets (always kept) and the chunks of the few
// imports, named here, that a person waits on right after a start. Everywhere a list leaves out the
// chunks its importer has already loaded with its own static imports.
import type { OutputBundle, OutputChunk } from 'rollup';
import type { Plugin } from 'vite';

/**
 * The imports a person waits on right after a start, whose chunks load side by side: the settings
 * window's page, and a pane's Workspace binding, which a restored Workspace Folder's first rows wait on.
 */
export const KEPT_IMPORTS = ['src/lib/main/SettingsPage.svelte', 'src/lib/workspace/interface/workspace-manager-binding.ts'];

export function preloadLists(keptImports: readonly string[]) {
	let bundle: OutputBundle | null = null;
	let startup: Set<string> | null = null;
	const loaded = new Map<string, Set<string>>();

	const chunk = (file: string): OutputChunk | undefined => {
		const output = bundle?.[file];
		return output?.type === 'chunk' ? output : undefined;
	};
	/** The chunks `files` load with their static imports, themselves included. */
	const closure = (files: Iterable<string>): Set<string> => {
		const seen = new Set<string>();
		const walk = (file: string) => {
			if (seen.has(file)) return;
			seen.add(file);
			for (const next of chunk(file)?.imports ?? []) walk(next);
		};
		for (const file of files) walk(file);
		return seen;
	};

	const plugin: Plugin = {
		name: 'quorex-preload-lists',
		apply: 'build',
		// Before Vite writes the lists, which it does in this hook.
		generateBundle: {
			order: 'pre',
			handler(_, output) {
				bundle = output;
				startup = null;
				loaded.clear();
			}
		}
	};

	const resolveDependencies = (file: string, deps: string[], { hostId, hostType }: { hostId: string; hostType: 'html' | 'js' }): string[] => {
		if (hostType !== 'js' || !bundle) return deps;
		// A page starts with its entries (the kit's start and app, the routes' nodes) and their static imports.
		startup ??= closure(Object.values(bundle).flatMap((output) => (output.type === 'chunk' && output.isEntry ? [output.fileName] : [])));
		let ready = loaded.get(hostId);
		if (!ready) loaded.set(hostId, (ready = closure([hostId])));
		const needed = deps.filter((dep) => !ready.has(dep));
		if (!startup.has(hostId)) return needed;
		const imported = chunk(file)?.facadeModuleId ?? '';
		return keptImports.some((source) => imported.endsWith(source)) ? needed : [];
	};

	return { plugin, resolveDependencies };
}
