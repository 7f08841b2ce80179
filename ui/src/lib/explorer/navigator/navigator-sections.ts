// Which Navigator sections show and which are collapsed, kept in the session record.
import type { MenuItem } from 'brenmoor-ui';
import type { NavigatorSectionFlags } from '$lib/session/session-record';

export type NavigatorSectionKey = keyof NavigatorSectionFlags;
export type NavigatorSectionVisibility = NavigatorSectionFlags;

export const NAVIGATOR_SECTION_KEYS: readonly NavigatorSectionKey[] = ['favorites', 'drives', 'collections', 'layouts', 'savedSearches'];

export const NAVIGATOR_SECTION_VISIBILITY_DEFAULTS: Readonly<NavigatorSectionVisibility> = Object.freeze({
	favorites: true,
	drives: true,
	collections: false,
	layouts: true,
	savedSearches: true
});

export const NAVIGATOR_COLLAPSED_DEFAULTS: Readonly<NavigatorSectionFlags> = Object.freeze({
	favorites: false,
	drives: false,
	collections: false,
	layouts: false,
	savedSearches: false
});

const SECTION_LABELS: Record<NavigatorSectionKey, string> = {
	favorites: 'Show Favorites',
	drives: 'Show Locations',
	collections: 'Show Workspaces',
	layouts: 'Show Layouts',
	savedSearches: 'Show Saved searches'
};

function laidOver(stored: unknown, defaults: Readonly<Partial<NavigatorSectionFlags>>, missing: boolean): NavigatorSectionFlags {
	const record = (stored && typeof stored === 'object' ? stored : {}) as Partial<Record<NavigatorSectionKey, unknown>>;
	const out = {} as NavigatorSectionFlags;
	for (const key of NAVIGATOR_SECTION_KEYS) {
		const value = record[key];
		out[key] = typeof value === 'boolean' ? value : (defaults[key] ?? missing);
	}
	return out;
}

/** The stored record laid over the defaults key by key; a key missing in both is visible. */
export function resolveNavigatorSectionVisibility(stored: unknown): NavigatorSectionVisibility {
	return laidOver(stored, NAVIGATOR_SECTION_VISIBILITY_DEFAULTS, true);
}

export function resolveNavigatorCollapsedSections(stored: unknown): NavigatorSectionFlags {
	return laidOver(stored, NAVIGATOR_COLLAPSED_DEFAULTS, false);
}

export interface NavigatorSectionSession {
	readonly navigatorSectionVisibility: unknown;
	setNavigatorSectionVisibility(flags: NavigatorSectionFlags): Promise<void>;
}

/** Writes the whole record, only when the value changes. */
export async function setNavigatorSectionVisible(session: NavigatorSectionSession, key: NavigatorSectionKey, visible: boolean): Promise<void> {
	const current = resolveNavigatorSectionVisibility(session.navigatorSectionVisibility);
	if (current[key] === visible) return;
	await session.setNavigatorSectionVisibility({ ...current, [key]: visible });
}

export function buildNavigatorTabBarMenuItems(session: NavigatorSectionSession, hasSavedSearches: boolean): MenuItem[] {
	const visibility = resolveNavigatorSectionVisibility(session.navigatorSectionVisibility);
	return NAVIGATOR_SECTION_KEYS.filter((key) => key !== 'savedSearches' || hasSavedSearches).map(
		(key): MenuItem => ({
			type: 'boolean',
			id: `navigator-show-${key}`,
			label: SECTION_LABELS[key],
			value: visibility[key],
			preventClose: true,
			onchange: (value) => setNavigatorSectionVisible(session, key, value).catch(() => {})
		})
	);
}
