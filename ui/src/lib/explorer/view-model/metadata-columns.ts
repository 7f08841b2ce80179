// Which metadata columns a folder offers, and which of them show by themselves.
import {
	metadataColumnDefinition,
	metadataColumnId,
	parseMetadataColumnId,
	type ColumnDefinition,
	type DetailsViewColumnConfig,
	type MetadataFieldDef
} from './columns';

export interface ProviderProfile {
	matchedFiles: number;
	ratio: number;
	/** The provider's fields offered in the column menu. */
	columnMenuFields: string[];
	valueSampledCount?: number | null;
	valueMatchedCount?: number | null;
}

export interface DirectoryMetadataProfile {
	path: string;
	fileCount: number;
	sampledCount: number;
	providers: Record<string, ProviderProfile>;
}

export interface ColumnPolicy {
	mode?: 'when-any' | 'never' | string;
	defaultVisibleFields?: string[];
	requiresValueSampling?: boolean;
}

export interface MetadataProviderInfo {
	id: string;
	name?: string;
	priority?: number;
	schemaFields: MetadataFieldDef[];
	columnPolicy?: ColumnPolicy;
}

export const EMPTY_PROFILE: DirectoryMetadataProfile = Object.freeze({ path: '', fileCount: 0, sampledCount: 0, providers: {} });
export const isEmptyProfile = (p: DirectoryMetadataProfile) =>
	p.path === '' && p.fileCount === 0 && p.sampledCount === 0 && Object.keys(p.providers).length === 0;

const MIN_MATCHED = 3;
const AUTO_FIELDS = 6;

/** The metadata columns the profile offers: providers with 3 matched files and live schema fields. */
export function offeredMetadataColumns(profile: DirectoryMetadataProfile, providers: readonly MetadataProviderInfo[]): ColumnDefinition[] {
	const out: ColumnDefinition[] = [];
	for (const provider of providers) {
		const entry = profile.providers[provider.id];
		if (!entry || entry.matchedFiles < MIN_MATCHED || provider.schemaFields.length === 0) continue;
		for (const key of entry.columnMenuFields) {
			const field = provider.schemaFields.find((f) => f.key === key);
			if (field) out.push(metadataColumnDefinition(provider.id, field));
		}
	}
	return out;
}

/** Available before the folder is profiled, so a restored layout keeps its columns. */
export function isMetadataColumnAvailable(id: string, profile: DirectoryMetadataProfile, providers: readonly MetadataProviderInfo[]): boolean {
	const parsed = parseMetadataColumnId(id);
	if (!parsed) return false;
	const provider = providers.find((p) => p.id === parsed.providerId);
	const field = provider?.schemaFields.find((f) => f.key === parsed.fieldKey);
	if (!field) return false;
	if (isEmptyProfile(profile)) return true;
	const entry = profile.providers[parsed.providerId];
	return !!entry && entry.matchedFiles >= MIN_MATCHED && entry.columnMenuFields.includes(parsed.fieldKey);
}

function eligible(entry: ProviderProfile, policy: ColumnPolicy): boolean {
	if (policy.mode === 'never') return false;
	const whenAny = policy.mode === 'when-any';
	if (policy.requiresValueSampling) {
		const sampled = entry.valueSampledCount;
		if (sampled == null) return false;
		const matched = entry.valueMatchedCount ?? 0;
		if (whenAny) return matched >= 1;
		return sampled >= 1 && matched / sampled >= 0.9;
	}
	if (whenAny) return entry.matchedFiles >= 1;
	return entry.matchedFiles >= MIN_MATCHED && entry.ratio >= 0.5;
}

/** The fields the automatic pass shows: the winning provider's, or none when two tie. */
export function automaticMetadataFields(profile: DirectoryMetadataProfile, providers: readonly MetadataProviderInfo[]): string[] {
	const candidates = providers
		.map((provider) => ({ provider, entry: profile.providers[provider.id] }))
		.filter(({ provider, entry }) => {
			if (!entry || provider.schemaFields.length === 0) return false;
			const policy = provider.columnPolicy ?? {};
			if (policy.mode !== 'when-any' && entry.matchedFiles < MIN_MATCHED) return false;
			return eligible(entry, policy);
		})
		.sort((a, b) => b.entry.ratio - a.entry.ratio || (b.provider.priority ?? 0) - (a.provider.priority ?? 0));
	if (candidates.length === 0) return [];
	const [first, second] = candidates;
	if (second && second.entry.ratio === first.entry.ratio && (second.provider.priority ?? 0) === (first.provider.priority ?? 0)) return [];
	const menu = first.entry.columnMenuFields;
	const wanted = first.provider.columnPolicy?.defaultVisibleFields?.filter((f) => menu.includes(f));
	const keys = (wanted && wanted.length > 0 ? wanted : menu).slice(0, AUTO_FIELDS);
	return keys.map((key) => metadataColumnId(first.provider.id, key));
}

/** Shows the winner's fields and hides the other metadata rows the user has not pinned. */
export function applyAutomaticVisibility(rows: readonly DetailsViewColumnConfig[], winners: readonly string[]): DetailsViewColumnConfig[] {
	const shown = new Set(winners);
	// A row already as it should be is kept as it is, unspread.
	return rows.map((r) => {
		if (r.visibilitySource === 'user' || !parseMetadataColumnId(r.id)) return r;
		if (shown.has(r.id)) {
			if (r.visible === true && r.visibilitySource === 'auto' && r.source === 'metadata') return r;
			return { ...r, visible: true, visibilitySource: 'auto', source: 'metadata' };
		}
		const source = r.visibilitySource === 'auto' ? 'default' : (r.visibilitySource ?? 'default');
		if (r.visible === false && r.visibilitySource === source) return r;
		return { ...r, visible: false, visibilitySource: source };
	});
}
