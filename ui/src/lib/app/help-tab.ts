// State of the Help tab: the documentation set shown, its page, and the last page of each set.

export type DocSet = 'user' | 'developer';

export interface HelpTabState {
	docSet: DocSet;
	slug: string;
	slugsBySet: Record<DocSet, string>;
}

export const HELP_MODULE = 'quorex.module.help';

export const defaultHelpTabState = (): HelpTabState => ({ docSet: 'user', slug: '', slugsBySet: { user: '', developer: '' } });

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null;

export function normalizeHelpTabState(value: unknown): HelpTabState {
	if (!isObject(value) || typeof value.slug !== 'string') return defaultHelpTabState();
	const docSet: DocSet = value.docSet === 'developer' ? 'developer' : 'user';
	const stored = isObject(value.slugsBySet) ? value.slugsBySet : {};
	const slugsBySet = {
		user: typeof stored.user === 'string' ? stored.user : '',
		developer: typeof stored.developer === 'string' ? stored.developer : ''
	};
	slugsBySet[docSet] = value.slug;
	return { docSet, slug: value.slug, slugsBySet };
}

export function buildHelpTabStateForOpen(existing: unknown, slug?: string): HelpTabState {
	const state = normalizeHelpTabState(existing);
	const page = slug ?? state.slugsBySet.user;
	return { docSet: 'user', slug: page, slugsBySet: { ...state.slugsBySet, user: page } };
}

export function normalizeHelpTabStateForRestore(value: unknown): HelpTabState {
	const state = normalizeHelpTabState(value);
	const user = isObject(value) && !isObject(value.slugsBySet) && typeof value.slug === 'string' ? value.slug : state.slugsBySet.user;
	return { docSet: 'user', slug: user, slugsBySet: { ...state.slugsBySet, user } };
}

export function withHelpSlug(state: HelpTabState, slug: string, set: DocSet = state.docSet): HelpTabState {
	return { docSet: set, slug, slugsBySet: { ...state.slugsBySet, [set]: slug } };
}

export function withHelpDocSet(state: HelpTabState, set: DocSet): HelpTabState {
	if (state.docSet === set) return state;
	const remembered = { ...state.slugsBySet, [state.docSet]: state.slug };
	return { docSet: set, slug: remembered[set] ?? '', slugsBySet: remembered };
}
