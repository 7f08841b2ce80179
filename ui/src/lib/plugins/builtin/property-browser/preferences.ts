// The Property Browser's stored preferences; invalid values fall back to the defaults.
import type { CalendarGrouping } from './forests';

export type BrowserTab = 'tags' | 'ratings' | 'calendar';

export interface PropertyBrowserPreferences {
	activeTab: BrowserTab;
	calendarGrouping: CalendarGrouping;
	expanded: Record<string, string[]>;
}

export const PROPERTY_BROWSER_ID = 'quorex.module.property-browser';
export const PREFERENCES_KEY = 'preferences';
export const EXPANSION_KEYS = ['tags', 'ratings', 'calendar:relative', 'calendar:day', 'calendar:month', 'calendar:year'] as const;

const TABS = new Set(['tags', 'ratings', 'calendar']);
const GROUPINGS = new Set(['relative', 'day', 'month', 'year']);

export function readPropertyBrowserPreferences(stored: unknown): PropertyBrowserPreferences {
	const v = (typeof stored === 'object' && stored !== null ? stored : {}) as Record<string, unknown>;
	const expandedIn = (typeof v.expanded === 'object' && v.expanded !== null ? v.expanded : {}) as Record<string, unknown>;
	const expanded: Record<string, string[]> = {};
	for (const key of EXPANSION_KEYS) {
		const ids = expandedIn[key];
		expanded[key] = Array.isArray(ids) ? ids.filter((id): id is string => typeof id === 'string') : [];
	}
	return {
		activeTab: typeof v.activeTab === 'string' && TABS.has(v.activeTab) ? (v.activeTab as BrowserTab) : 'tags',
		calendarGrouping: typeof v.calendarGrouping === 'string' && GROUPINGS.has(v.calendarGrouping) ? (v.calendarGrouping as CalendarGrouping) : 'relative',
		expanded
	};
}

export const expansionKey = (tab: BrowserTab, grouping: CalendarGrouping) => (tab === 'calendar' ? `calendar:${grouping}` : tab);
