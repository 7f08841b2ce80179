// Metadata extractors: which run for a file, how their results merge and are cached, and which columns a folder offers.
import { byPriority, factsOf, indexBy } from './file-facts';
import type {
	ExtractedMetadata,
	FileFacts,
	FileMetadata,
	FilterValueOption,
	MetadataAPI,
	MetadataProvider,
	MetadataSchemaField,
	PluginAPI,
	RawMetadata
} from './types';

export const PROFILE_SAMPLE_LIMIT = 1000;
const CANDIDATE_KEYS_LIMIT = 4096;
export const DEFAULT_DOMINANCE_THRESHOLD = 0.9;
export const DEFAULT_MIN_FILES_FOR_DOMINANCE = 5;
export const VALUE_SAMPLE_BUDGET = 24;
export const VALUE_SAMPLES_PER_PROVIDER = 8;
export const EXTRACTION_CACHE_LIMIT = 5000;

export interface MetadataProviderDirectoryStats {
	providerId: string;
	matchedFiles: number;
	ratio: number;
	/** Keys of the provider's column-menu fields. */
	fields: string[];
	dominant: boolean;
	valueSampledFiles?: number;
	valueMatchedFiles?: number;
}

export interface DirectoryMetadataProfile {
	path: string;
	fileCount: number;
	sampledCount: number;
	providers: MetadataProviderDirectoryStats[];
}

export interface DirectoryMetadataProfileOptions {
	path?: string;
	maxSample?: number;
	dominanceThreshold?: number;
	minFilesForDominance?: number;
}

export interface MetadataRegistryHost {
	invoke?: (command: string, args?: Record<string, unknown>) => Promise<unknown>;
	/** On while the metadata or details performance measurement runs. */
	traceMetrics?: () => boolean;
	readFile?: (path: string) => Promise<Uint8Array>;
	readTextFile?: (path: string) => Promise<string>;
	logError?: (message: string, error: unknown) => void;
}

interface Registration {
	provider: MetadataProvider;
	pluginId: string;
	database: unknown;
	api: PluginAPI | undefined;
	/** "<plug-in id>:" when keys must carry it, else null. */
	prefix: string | null;
	extensions: Set<string>;
	mimeTypes: Set<string>;
	categories: Set<string>;
	global: boolean;
}

const isPlainRecord = (value: unknown): value is Record<string, unknown> => {
	if (value === null || typeof value !== 'object' || Array.isArray(value)) return false;
	const proto = Object.getPrototypeOf(value);
	return proto === Object.prototype || proto === null;
};

export function isJsonSafe(value: unknown, seen = new Set<object>()): boolean {
	if (value === null || typeof value === 'string' || typeof value === 'boolean') return true;
	if (typeof value === 'number') return Number.isFinite(value);
	if (typeof value !== 'object') return false;
	if (seen.has(value)) return false;
	seen.add(value);
	let safe: boolean;
	if (Array.isArray(value)) {
		safe = true;
		for (let i = 0; i < value.length && safe; i++) safe = i in value && isJsonSafe(value[i], seen);
	} else {
		safe = isPlainRecord(value) && Object.values(value).every((v) => isJsonSafe(v, seen));
	}
	seen.delete(value);
	return safe;
}

/** Worth showing: not missing, not a blank string, not an empty list. */
export function isUsefulMetadataValue(value: unknown): boolean {
	if (value === null || value === undefined) return false;
	if (typeof value === 'string') return value.trim() !== '';
	if (Array.isArray(value)) return value.length > 0;
	return true;
}

export const metadataContentKey = (entry: FileFacts) => `${entry.path}\0${entry.size}\0${entry.modified ?? ''}`;

/** The fields a provider offers in the column menu. */
export function schemaFieldsForColumnMenu(provider: MetadataProvider): MetadataSchemaField[] {
	const fields = provider.schema?.fields ?? [];
	const whitelist = provider.columnPolicy?.columnWhitelist;
	if (!whitelist) return [...fields];
	return whitelist.flatMap((key) => fields.filter((f) => f.key === key).slice(0, 1));
}

const blank = (v: unknown) => typeof v !== 'string' || v.trim() === '';
const present = (v: unknown) => v !== undefined && v !== null;

function validateProvider(provider: MetadataProvider, prefix: string | null): void {
	const fields = provider.schema?.fields ?? [];
	const keys = new Set<string>();
	for (const field of fields) {
		const { key } = field;
		if (blank(key) || keys.has(key)) {
			throw new Error(`Metadata provider "${provider.id}" has a missing or duplicate schema key "${key ?? ''}"`);
		}
		keys.add(key);
		const html = field.format === 'html';
		if (present(field.format) && !html) throw new Error(`Metadata field "${key}" uses unsupported display format "${field.format}"`);
		if (prefix && !key.startsWith(prefix)) throw new Error(`Metadata field "${key}" must use plugin prefix "${prefix}"`);
		if (html) {
			if (blank(field.rawKey) || field.rawKey === key) {
				throw new Error(`Metadata field "${key}" with format "html" requires a distinct rawKey`);
			}
			if (prefix && !field.rawKey!.startsWith(prefix)) {
				throw new Error(`Metadata raw key "${field.rawKey}" must use plugin prefix "${prefix}"`);
			}
		} else if (present(field.rawKey)) {
			throw new Error(`Metadata field "${key}" can declare rawKey only with format "html"`);
		}
	}
	for (const field of fields) {
		if (present(field.rawKey) && keys.has(field.rawKey!)) {
			throw new Error(`Metadata raw key "${field.rawKey}" must not be a separate schema field`);
		}
	}
	const menu = new Set(schemaFieldsForColumnMenu(provider).map((f) => f.key));
	for (const key of provider.columnPolicy?.defaultVisibleFields ?? []) {
		if (!menu.has(key)) throw new Error(`Metadata provider "${provider.id}" default field "${key}" is not column-eligible`);
	}
}

function checkExtracted(result: unknown, prefix: string | null, merged: ExtractedMetadata): Record<string, unknown> {
	if (!isPlainRecord(result)) throw new Error('metadata extraction must return a plain record');
	for (const [key, value] of Object.entries(result)) {
		if (prefix && !key.startsWith(prefix)) throw new Error(`metadata key "${key}" must use plugin prefix "${prefix}"`);
		if (!isJsonSafe(value)) throw new Error(`metadata key "${key}" is not JSON-safe`);
		if (Object.hasOwn(merged, key)) throw new Error(`metadata key collision at "${key}"`);
	}
	return result;
}

function toRawMetadata(value: unknown): RawMetadata {
	const raw: RawMetadata = {};
	if (!isPlainRecord(value)) return raw;
	for (const [key, v] of Object.entries(value)) {
		if (typeof v === 'string') raw[key] = v;
		else if (typeof v === 'number' || typeof v === 'boolean') raw[key] = String(v);
	}
	return raw;
}

const timeText = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? String(v) : null);

const finiteOr = (v: unknown, fallback: number) => (v === undefined ? fallback : typeof v === 'number' && Number.isFinite(v) ? v : null);

export class MetadataRegistry {
	#regs = new Map<string, Registration>();
	#byExt = new Map<string, Registration[]>();
	#byMime = new Map<string, Registration[]>();
	#byCategory = new Map<string, Registration[]>();
	#globals: Registration[] = [];
	// The candidates of each (extension, mime, category), priority descending: a listing has few.
	#candidates = new Map<string, Registration[]>();
	/** The indexes are rebuilt at the first read after registrations change, not at each one. */
	#stale = false;
	#host: MetadataRegistryHost;
	#extracted = new Map<string, FileMetadata>();
	#extracting = new Map<string, Promise<FileMetadata>>();
	#raw = new Map<string, RawMetadata>();
	#fetching = new Map<string, Promise<RawMetadata>>();
	#changeListeners = new Set<() => void>();

	constructor(host: MetadataRegistryHost = {}) {
		this.#host = host;
	}

	register(provider: MetadataProvider, pluginId?: string, database?: unknown, api?: PluginAPI): void {
		if (this.#regs.has(provider.id)) throw new Error(`Metadata provider id collision: "${provider.id}" is already registered`);
		const prefix = pluginId !== undefined && !pluginId.startsWith('quorex.') ? pluginId + ':' : null;
		validateProvider(provider, prefix);
		const extensions = new Set((provider.extensions ?? []).map((e) => e.toLowerCase()));
		const mimeTypes = new Set((provider.mimeTypes ?? []).map((m) => m.toLowerCase()));
		const categories = new Set(provider.categories ?? []);
		this.#regs.set(provider.id, {
			provider,
			pluginId: pluginId ?? provider.id,
			database,
			api,
			prefix,
			extensions,
			mimeTypes,
			categories,
			global: extensions.size === 0 && mimeTypes.size === 0 && categories.size === 0
		});
		this.#providersChanged();
	}

	unregister(id: string): boolean {
		const removed = this.#regs.delete(id);
		if (removed) this.#providersChanged();
		return removed;
	}

	/** Calls `listener` whenever a provider comes or goes; returns the unsubscribe. */
	onProvidersChanged(listener: () => void): () => void {
		this.#changeListeners.add(listener);
		return () => this.#changeListeners.delete(listener);
	}

	// What was extracted before a provider came or went is not what the providers now give.
	#providersChanged(): void {
		this.#stale = true;
		this.#extracted.clear();
		this.#extracting.clear();
		for (const listener of [...this.#changeListeners]) listener();
	}

	getProvider = (id: string) => this.#regs.get(id)?.provider;
	getProviderPluginId = (id: string) => this.#regs.get(id)?.pluginId;
	getAllProviders = () => byPriority([...this.#regs.values()]).map((r) => r.provider);
	schemaFieldsForColumnMenu = schemaFieldsForColumnMenu;

	getProvidersForFile(entry: FileFacts): MetadataProvider[] {
		return this.#registrationsFor(entry).map((r) => r.provider);
	}

	getColumnProvidersForFile(entry: FileFacts): MetadataProvider[] {
		return this.getProvidersForFile(entry).filter(
			(p) => p.columnPolicy?.showInColumnMenu !== false && schemaFieldsForColumnMenu(p).length > 0
		);
	}

	/** Cheap and synchronous: matches by lists only, never extracts. */
	getDirectoryMetadataProfile(entries: readonly FileFacts[], options: DirectoryMetadataProfileOptions = {}): DirectoryMetadataProfile {
		const sampleSize = Math.min(PROFILE_SAMPLE_LIMIT, Math.max(0, Math.floor(finiteOr(options.maxSample, PROFILE_SAMPLE_LIMIT) ?? 0)));
		const threshold = Math.min(1, Math.max(0, finiteOr(options.dominanceThreshold, DEFAULT_DOMINANCE_THRESHOLD) ?? DEFAULT_DOMINANCE_THRESHOLD));
		const minFiles = Math.max(1, Math.floor(finiteOr(options.minFilesForDominance, DEFAULT_MIN_FILES_FOR_DOMINANCE) ?? DEFAULT_MIN_FILES_FOR_DOMINANCE));
		// One pass, no copy of a large listing: the first files make the sample, all are counted.
		const sample: FileFacts[] = [];
		let fileCount = 0;
		for (const entry of entries) {
			if (!entry.is_file) continue;
			if (sample.length < sampleSize) sample.push(entry);
			fileCount++;
		}
		const matches = new Map<MetadataProvider, number>();
		for (const file of sample) {
			for (const p of this.getColumnProvidersForFile(file)) matches.set(p, (matches.get(p) ?? 0) + 1);
		}
		const providers: (MetadataProviderDirectoryStats & { priority: number })[] = [];
		for (const [provider, matched] of matches) {
			const fields = schemaFieldsForColumnMenu(provider).map((f) => f.key);
			if (fields.length === 0) continue;
			const ratio = sample.length > 0 ? matched / sample.length : 0;
			const dominant =
				sample.length > 0 && provider.columnPolicy?.excludeFromDominance !== true && fileCount >= minFiles && ratio >= threshold;
			providers.push({ providerId: provider.id, matchedFiles: matched, ratio, fields, dominant, priority: provider.priority ?? 0 });
		}
		providers.sort((a, b) => b.ratio - a.ratio || b.priority - a.priority);
		return {
			path: options.path ?? '',
			fileCount,
			sampledCount: sample.length,
			providers: providers.map(({ priority: _, ...stats }) => stats)
		};
	}

	/** Samples values for the providers that ask for it, within the directory's budget. */
	async refineDirectoryMetadataProfile(entries: readonly FileFacts[], profile: DirectoryMetadataProfile): Promise<DirectoryMetadataProfile> {
		const files = entries.filter((e) => e.is_file);
		let budget = VALUE_SAMPLE_BUDGET;
		const providers: MetadataProviderDirectoryStats[] = [];
		for (const stats of profile.providers) {
			const provider = this.getProvider(stats.providerId);
			if (!provider?.columnPolicy?.requiresValueSampling || budget <= 0) {
				providers.push(stats);
				continue;
			}
			const matching = files.filter((f) => this.getProvidersForFile(f).includes(provider));
			const n = matching.length;
			const k = Math.min(budget, n, VALUE_SAMPLES_PER_PROVIDER);
			budget -= k;
			const samples = Array.from({ length: k }, (_, i) => matching[Math.floor((i * n) / k)]);
			const fields = schemaFieldsForColumnMenu(provider);
			const results = await Promise.all(samples.map((s) => this.extractMetadata(s)));
			const valueMatchedFiles = results.filter(({ raw, extracted }) => {
				const merged: Record<string, unknown> = { ...raw, ...extracted };
				return fields.some((f) => isUsefulMetadataValue(merged[f.key]) || (!!f.rawKey && isUsefulMetadataValue(merged[f.rawKey])));
			}).length;
			providers.push({ ...stats, valueSampledFiles: k, valueMatchedFiles });
		}
		return { ...profile, providers };
	}

	/** Never fails: a failing provider is logged and contributes nothing. */
	extractMetadata(entry: FileFacts, raw?: RawMetadata): Promise<FileMetadata> {
		if (raw !== undefined) return this.#extract(entry, raw);
		const key = metadataContentKey(entry);
		const cached = this.#extracted.get(key);
		if (cached) return Promise.resolve(cached);
		const running = this.#extracting.get(key);
		if (running) return running;
		const run: Promise<FileMetadata> = this.#extract(entry, undefined).then((result) => {
			// An invalidation while running leaves nothing behind.
			if (this.#extracting.get(key) === run) {
				this.#extracting.delete(key);
				this.#store(this.#extracted, key, result);
			}
			return result;
		});
		this.#extracting.set(key, run);
		return run;
	}

	async getFilterValueOptions(providerId: string, fieldKey: string): Promise<readonly Readonly<Required<FilterValueOption>>[]> {
		const reg = this.#regs.get(providerId);
		if (!reg?.provider.getFilterValueOptions) return Object.freeze([]);
		const returned = await reg.provider.getFilterValueOptions(fieldKey, this.#metadataApi(reg, null));
		const invalid = () => new Error(`Metadata provider "${providerId}" returned invalid or duplicate filter options`);
		if (!Array.isArray(returned)) throw invalid();
		const seen = new Set<string>();
		const options = returned.map((option: unknown) => {
			const { value, label } = (isPlainRecord(option) ? option : {}) as { value?: unknown; label?: unknown };
			if (blank(value) || seen.has(value as string) || (label !== undefined && typeof label !== 'string')) throw invalid();
			seen.add(value as string);
			return Object.freeze({ value: value as string, label: (label as string | undefined) ?? (value as string) });
		});
		return Object.freeze(options);
	}

	invalidateForPath(path: string): void {
		const prefix = path + '\0';
		for (const map of [this.#extracted, this.#extracting, this.#raw, this.#fetching]) {
			for (const key of [...map.keys()]) if (key.startsWith(prefix)) map.delete(key);
		}
	}

	#registrationsFor(entry: FileFacts): Registration[] {
		const { extension, mime, category } = factsOf(entry);
		const key = `${extension}\0${mime}\0${category}`;
		this.#reindex();
		let candidates = this.#candidates.get(key);
		if (!candidates) {
			candidates = byPriority([
				...new Set<Registration>([
					...(this.#byExt.get(extension) ?? []),
					...(this.#byMime.get(mime) ?? []),
					...(this.#byCategory.get(category) ?? []),
					...this.#globals
				])
			]);
			if (this.#candidates.size >= CANDIDATE_KEYS_LIMIT) this.#candidates.clear();
			this.#candidates.set(key, candidates);
		}
		if (!candidates.some((r) => r.provider.canHandle)) return candidates;
		return candidates.filter((r) => {
			if (!r.provider.canHandle) return true;
			try {
				return r.provider.canHandle(entry) === true;
			} catch {
				return false;
			}
		});
	}

	async #extract(entry: FileFacts, given: RawMetadata | undefined): Promise<FileMetadata> {
		const raw = given ?? (await this.#fetchRaw(entry));
		const extracted: ExtractedMetadata = {};
		for (const reg of this.#registrationsFor(entry)) {
			try {
				const result = await reg.provider.extract(entry, raw, this.#metadataApi(reg, entry.path));
				Object.assign(extracted, checkExtracted(result, reg.prefix, extracted));
			} catch (err) {
				(this.#host.logError ?? console.error)(`Metadata provider "${reg.provider.id}" extraction failed`, err);
			}
		}
		return { raw, extracted };
	}

	#fetchRaw(entry: FileFacts): Promise<RawMetadata> {
		if (!entry.is_file || entry.is_dir) return Promise.resolve({});
		const key = metadataContentKey(entry);
		const cached = this.#raw.get(key);
		if (cached) return Promise.resolve(cached);
		const running = this.#fetching.get(key);
		if (running) return running;
		const args: Record<string, unknown> = {
			path: entry.path,
			expectedSize: entry.size,
			traceMetrics: this.#host.traceMetrics?.() === true
		};
		if (entry.modified !== undefined && entry.modified !== null) args.expectedModified = entry.modified;
		const call = this.#host.invoke ? this.#host.invoke('get_file_metadata_cmd', args) : Promise.reject(new Error('no core'));
		const fetch: Promise<RawMetadata> = call.then(toRawMetadata, (): RawMetadata => ({})).then((raw) => {
			const created = timeText(entry.created);
			const modified = timeText(entry.modified);
			if (created !== null) raw.created = created;
			if (modified !== null) raw.modified = modified;
			if (this.#fetching.get(key) === fetch) {
				this.#fetching.delete(key);
				this.#store(this.#raw, key, raw);
			}
			return raw;
		});
		this.#fetching.set(key, fetch);
		return fetch;
	}

	#store<T>(map: Map<string, T>, key: string, value: T): void {
		if (!map.has(key) && this.#extracted.size >= EXTRACTION_CACHE_LIMIT) {
			const oldest = this.#extracted.keys().next().value as string;
			this.#extracted.delete(oldest);
			this.#raw.delete(oldest);
		}
		map.set(key, value);
	}

	/** Reads reach only the file being extracted, and only while it is. */
	#metadataApi(reg: Registration, target: string | null): MetadataAPI {
		const host = this.#host;
		const read = <T>(reader: ((path: string) => Promise<T>) | undefined): Promise<T> =>
			target === null || !reader
				? Promise.reject(new Error('Metadata content reads are available only during extraction'))
				: reader(target);
		// A provider registered without its plug-in's object (tests) gets only the reads.
		return Object.freeze({
			...(reg.api ?? {}),
			pluginId: reg.pluginId,
			readFile: () => read(host.readFile),
			readTextFile: () => read(host.readTextFile)
		} as MetadataAPI);
	}

	#reindex(): void {
		if (!this.#stale) return;
		this.#stale = false;
		const regs = [...this.#regs.values()];
		this.#byExt = indexBy(regs, (r) => r.extensions);
		this.#byMime = indexBy(regs, (r) => r.mimeTypes);
		this.#byCategory = indexBy(regs, (r) => r.categories);
		this.#globals = regs.filter((r) => r.global);
		this.#candidates.clear();
	}
}

/** The merged record the explorer's metadata cells read: extracted values over the raw ones. */
export const mergedMetadata = ({ raw, extracted }: FileMetadata): Record<string, unknown> => ({ ...raw, ...extracted });
