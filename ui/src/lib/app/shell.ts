export type CoreShell = 'main' | 'settings' | 'author';

export function shellFromPathname(pathname: string): CoreShell {
	if (pathname.startsWith('/settings')) return 'settings';
	if (pathname.startsWith('/author')) return 'author';
	return 'main';
}

export const isAuxiliaryShell = (kind: CoreShell) => kind !== 'main';

/** The window's kind: from its label when the shell gives one, else from the page path. */
export function resolveCoreShell(label: string | undefined, pathname: string): CoreShell {
	if (label === 'quorex-settings') return 'settings';
	if (label === 'quorex-author') return 'author';
	return shellFromPathname(pathname);
}
