// A pane's columns: definitions, the configuration rows, and following the folder's fields.
import {
	factoryColumns,
	FILE_COLUMNS,
	freezeColumn,
	isFileColumnId,
	isWrapped,
	mergeWithDefaults,
	moveColumn,
	normaliseColumns,
	parseMetadataColumnId,
	propertyColumnDefinition,
	propertyColumnId,
	propertyIdOfColumn,
	THUMBNAIL_FAMILY,
	unknownColumnDefinition,
	type ColumnDefinition,
	type DetailsViewColumnConfig,
	type DirectoryColumnLayoutBundle
} from './columns';
import { normalizeColumnCalculationKind } from './calculations';
import {
	applyAutomaticVisibility,
	automaticMetadataFields,
	EMPTY_PROFILE,
	isEmptyProfile,
	isMetadataColumnAvailable,
	offeredMetadataColumns,
	type DirectoryMetadataProfile,
	type MetadataProviderInfo
} from './metadata-columns';
import type { WorkspaceFields } from './workspace-fields';

export interface ColumnState extends DetailsViewColumnConfig {
	definition: ColumnDefinition;
}

export interface ColumnServiceHost {
	viewMode(): string;
	pickerMode(): boolean;
	workspace(): WorkspaceFields & { propertyDefsKnown?: boolean };
	metadataProviders(): readonly MetadataProviderInfo[];
	/**
	 * The active saved view stores column rows: the layout is its own, so columns met later join
	 * hidden and the automatic pass leaves them. A view without rows owns none, whenever it is bound.
	 */
	savedViewOwnsLayout(): boolean;
	/** Stores the layout where the pane keeps it (saved view, folder path, or nowhere). */
	persist(bundle: DirectoryColumnLayoutBundle): void;
	refreshWorkspaceDemand(): void;
}

const WIDTH_SAVE_DELAY_MS = 500;

interface DefinitionLookup {
	providers(): readonly MetadataProviderInfo[];
	offered(): Map<string, ColumnDefinition>;
}

export class ColumnService {
	#rows = $state<DetailsViewColumnConfig[]>([]);
	#calculationRowVisible = $state(false);
	#profile = $state<DirectoryMetadataProfile>(EMPTY_PROFILE);
	#overlay = $state(false);
	#suppress = false;
	#knownPropertyIds = new Set<string>();
	/** Each mode family's rows as they were when the pane last left it. */
	#familyRows = new Map<'details' | 'thumbnails', DetailsViewColumnConfig[]>();
	#widthTimer: ReturnType<typeof setTimeout> | null = null;
	#host: ColumnServiceHost;

	constructor(host: ColumnServiceHost) {
		this.#host = host;
	}

	init(): void {
		this.#rows = normaliseColumns(factoryColumns('details'), this.#mode);
		this.syncPropertyColumns();
		this.syncMetadataColumns(this.#profile);
	}

	get #mode() {
		return this.#host.viewMode();
	}

	get #thumbs() {
		return THUMBNAIL_FAMILY.has(this.#mode);
	}

	get definitions(): ColumnDefinition[] {
		const workspace = this.#host.workspace();
		const props = workspace.isInWorkspace ? workspace.properties.map(propertyColumnDefinition) : [];
		return [...FILE_COLUMNS, ...props, ...offeredMetadataColumns(this.#profile, this.#host.metadataProviders())];
	}

	getDefinition(id: string): ColumnDefinition | undefined {
		return this.#definitionIn(id, this.#lookup());
	}

	get config(): DetailsViewColumnConfig[] {
		return this.#rows;
	}

	get allColumns(): ColumnState[] {
		const inWorkspace = this.#host.workspace().isInWorkspace;
		const lookup = this.#lookup();
		const out: ColumnState[] = [];
		for (const row of this.#rows) {
			const definition = this.#definitionIn(row.id, lookup);
			if (!definition || (definition.requiresWorkspace && !inWorkspace)) continue;
			out.push({ ...row, definition });
		}
		return out;
	}

	get visibleColumns(): ColumnState[] {
		return this.allColumns.filter((c) => c.visible !== false);
	}

	get gridTemplateColumns(): string {
		return this.visibleColumns.map((c) => `${c.width}px`).join(' ');
	}

	get calculationRowVisible(): boolean {
		return this.#calculationRowVisible;
	}

	get isBroadSearchOverlayActive(): boolean {
		return this.#overlay;
	}

	get profile(): DirectoryMetadataProfile {
		return this.#profile;
	}

	isColumnVisible = (id: string) => this.#rows.find((r) => r.id === id)?.visible !== false && this.#rows.some((r) => r.id === id);
	isColumnFrozen = (id: string) => this.#rows.find((r) => r.id === id)?.frozen === true;
	isColumnWrapped = (id: string) => isWrapped(this.#rows.find((r) => r.id === id), id);

	getColumnCalculation(id: string): string {
		const row = this.#rows.find((r) => r.id === id);
		const definition = this.getDefinition(id);
		if (!row || !definition) return 'none';
		return normalizeColumnCalculationKind(definition, row.calculation);
	}

	toLayoutBundle(): DirectoryColumnLayoutBundle {
		return {
			columns: this.#rows.map((r) => ({ ...r, calculation: r.calculation ?? 'none' })),
			calculationRowVisible: this.#calculationRowVisible
		};
	}

	setColumnVisible(id: string, visible: boolean): void {
		const row = this.#rows.find((r) => r.id === id);
		if (!row) return;
		if (id === 'name' && !visible && !this.#thumbs) return;
		this.#rows = normaliseColumns(
			this.#rows.map((r) => (r.id === id ? { ...r, visible, ...(parseMetadataColumnId(id) ? { visibilitySource: 'user' as const } : {}) } : r)),
			this.#mode
		);
		this.#persist();
		this.#host.refreshWorkspaceDemand();
	}

	setColumnWidth(id: string, width: number): void {
		if (!this.#rows.some((r) => r.id === id)) return;
		const min = this.getDefinition(id)?.minWidth ?? 50;
		this.#rows = this.#rows.map((r) => (r.id === id ? { ...r, width: Math.max(min, Math.round(width)) } : r));
		if (this.#widthTimer) clearTimeout(this.#widthTimer);
		this.#widthTimer = setTimeout(() => {
			this.#widthTimer = null;
			this.#persist();
		}, WIDTH_SAVE_DELAY_MS);
	}

	moveColumn(id: string, newOrder: number): void {
		const next = moveColumn(this.#rows, id, newOrder, this.#mode);
		if (!next) return;
		this.#rows = next;
		this.#persist();
	}

	moveVisibleColumn(id: string, toIndex: number): void {
		const visible = this.visibleColumns;
		if (visible.length < 2) return;
		const target = visible[Math.max(0, Math.min(visible.length - 1, toIndex))];
		this.moveColumn(id, target.order);
	}

	setColumnFrozen(id: string, frozen: boolean): void {
		const next = freezeColumn(this.#rows, id, frozen, this.#mode);
		if (!next) return;
		this.#rows = next;
		this.#persist();
	}

	setColumnWrapped(id: string, wrap: boolean): void {
		if (this.isColumnWrapped(id) === wrap && this.#rows.find((r) => r.id === id)?.wrap === wrap) return;
		this.#update(id, { wrap });
	}

	setColumnCalculation(id: string, kind: string): void {
		if ((this.#rows.find((r) => r.id === id)?.calculation ?? 'none') === kind) return;
		this.#update(id, { calculation: kind });
	}

	setCalculationRowVisible(visible: boolean): void {
		if (this.#calculationRowVisible === visible) return;
		this.#calculationRowVisible = visible;
		this.#persist();
	}

	resetToDefaults(silent = false): void {
		if (this.#overlay) {
			this.#rebuildOverlay(this.#mode);
			return;
		}
		this.#knownPropertyIds.clear();
		this.#familyRows.clear();
		this.#calculationRowVisible = false;
		const pinned = this.#rows.filter((r) => r.visibilitySource === 'user');
		this.#rows = normaliseColumns(factoryColumns(this.#mode), this.#mode);
		this.syncPropertyColumns();
		this.#syncMetadata(this.#profile, false, false);
		this.#rows = this.#rows.map((r) => {
			const pin = pinned.find((p) => p.id === r.id);
			return pin ? { ...r, visible: pin.visible, visibilitySource: 'user' } : r;
		});
		if (!silent) this.#persist();
		this.#host.refreshWorkspaceDemand();
	}

	captureFactorySeedForCreate(mode: string): DirectoryColumnLayoutBundle {
		let rows = normaliseColumns(factoryColumns(mode), mode);
		rows = this.#withPropertyRows(rows) ?? rows;
		// Property columns keep how the view it is made from shows them, so its values stay in sight.
		const live = new Map(this.#rows.filter((r) => propertyIdOfColumn(r.id) !== undefined).map((r) => [r.id, r]));
		rows = rows.map((r) => {
			const from = live.get(r.id);
			return from ? { ...r, visible: from.visible, width: from.width } : r;
		});
		rows = this.#withMetadataRows(rows, this.#profile);
		if (!isEmptyProfile(this.#profile)) rows = applyAutomaticVisibility(rows, automaticMetadataFields(this.#profile, this.#host.metadataProviders()));
		return { columns: rows, calculationRowVisible: false };
	}

	resetToPickerDefaults(): void {
		this.#rows = normaliseColumns(factoryColumns('details'), 'details');
	}

	/** A mode switch without a saved view; returns false when the caller restores the saved view instead. */
	applyViewModeFactoryForUnsavedState(mode: string): void {
		if (this.#overlay) {
			this.#rebuildOverlay(mode);
			return;
		}
		const thumbs = THUMBNAIL_FAMILY.has(mode);
		const family = thumbs ? 'thumbnails' : 'details';
		// The rows of the family left are kept, so coming back shows the columns it had.
		this.#familyRows.set(thumbs ? 'details' : 'thumbnails', this.#rows.map((r) => ({ ...r })));
		const kept = this.#familyRows.get(family);
		if (kept) {
			const current = new Set(this.#rows.map((r) => r.id));
			const back = kept.filter((r) => current.has(r.id));
			for (const r of this.#rows) if (!back.some((k) => k.id === r.id)) back.push({ ...r, order: Number.MAX_SAFE_INTEGER });
			this.#rows = normaliseColumns(back, mode);
			this.#persist();
			return;
		}
		const factory = factoryColumns(mode);
		const rows = this.#rows.map((r) => {
			const f = factory.find((x) => x.id === r.id);
			if (f) return { ...r, ...f };
			return thumbs ? { ...r, visible: false } : r;
		});
		for (const f of factory) if (!rows.some((r) => r.id === f.id)) rows.push({ ...f });
		this.#rows = normaliseColumns(rows, mode, frozenFromFactory(factory));
		if (!this.#host.savedViewOwnsLayout()) this.#automaticPass(false);
		this.#persist();
	}

	restoreConfig(rows: readonly DetailsViewColumnConfig[], options: { silent?: boolean; calculationRowVisible?: boolean } = {}): void {
		if (this.#overlay) return;
		if (rows.length > 0) {
			this.#familyRows.clear();
			const merged = mergeWithDefaults(rows);
			for (const r of merged) {
				const propertyId = propertyIdOfColumn(r.id);
				if (propertyId !== undefined) this.#knownPropertyIds.add(propertyId);
			}
			this.#rows = normaliseColumns(merged, this.#mode);
			this.#profile = EMPTY_PROFILE;
			const wasSuppressed = this.#suppress;
			this.#suppress = wasSuppressed || !!options.silent;
			this.syncPropertyColumns();
			this.syncMetadataColumns(this.#profile);
			this.#suppress = wasSuppressed;
		}
		if (options.calculationRowVisible !== undefined) this.#calculationRowVisible = options.calculationRowVisible;
		if (!options.silent) this.#persist();
		this.#host.refreshWorkspaceDemand();
	}

	restoreLayoutBundle(bundle: DirectoryColumnLayoutBundle, silent = false): void {
		this.restoreConfig(bundle.columns, { silent, calculationRowVisible: bundle.calculationRowVisible });
	}

	syncPropertyColumns(): void {
		if (this.#overlay || this.#host.pickerMode()) return;
		const next = this.#withPropertyRows(this.#rows);
		if (next) this.#rows = next;
	}

	clearPropertyColumnTracking(): void {
		this.#knownPropertyIds.clear();
	}

	syncMetadataColumns(profile: DirectoryMetadataProfile, forceAutomatic = false): void {
		if (this.#overlay || this.#host.pickerMode()) return;
		this.#syncMetadata(profile, forceAutomatic, true);
	}

	enterBroadSearchOverlay(mode = this.#mode): void {
		this.#overlay = true;
		this.#suppress = true;
		this.#rebuildOverlay(mode);
	}

	exitBroadSearchOverlay(): void {
		this.#overlay = false;
		this.#suppress = false;
	}

	applyBroadSearchOverlayForViewMode(mode: string): void {
		if (this.#overlay) this.#rebuildOverlay(mode);
	}

	/** Persistence is off while a layout is applied from outside. */
	withPersistenceSuppressed(run: () => void): void {
		const was = this.#suppress;
		this.#suppress = true;
		try {
			run();
		} finally {
			this.#suppress = was;
		}
	}

	destroy(): void {
		if (this.#widthTimer) clearTimeout(this.#widthTimer);
		this.#widthTimer = null;
	}

	#syncMetadata(profile: DirectoryMetadataProfile, forceAutomatic: boolean, persist: boolean) {
		this.#profile = profile;
		const before = JSON.stringify(this.#rows);
		this.#rows = this.#withMetadataRows(this.#rows, profile);
		this.#automaticPass(forceAutomatic);
		if (persist && JSON.stringify(this.#rows) !== before) this.#persist();
	}

	#automaticPass(force: boolean) {
		if (isEmptyProfile(this.#profile)) return;
		if (!force && this.#host.savedViewOwnsLayout()) return;
		this.#rows = applyAutomaticVisibility(this.#rows, automaticMetadataFields(this.#profile, this.#host.metadataProviders()));
	}

	#withPropertyRows(rows: DetailsViewColumnConfig[]): DetailsViewColumnConfig[] | null {
		const workspace = this.#host.workspace();
		// Until the folder's Workspace and its properties are known, a saved view's property columns stay as they are.
		if (!workspace.isInWorkspace || workspace.propertyDefsKnown === false) return null;
		const properties = workspace.properties;
		// Without a saved view's layout a Workspace Folder stores none: its properties show unless hidden now.
		const shown = workspace.isInWorkspace && !this.#thumbs && !this.#host.savedViewOwnsLayout();
		let changed = false;
		let last = rows.reduce((max, r) => Math.max(max, r.order), -1);
		const next = [...rows];
		for (const p of properties) {
			const id = propertyColumnId(p.id);
			this.#knownPropertyIds.add(p.id);
			if (next.some((r) => r.id === id)) continue;
			next.push({ id, visible: shown, width: propertyColumnDefinition(p).defaultWidth, order: ++last, frozen: false });
			changed = true;
		}
		const ids = new Set(properties.map((p) => p.id));
		const kept = next.filter((r) => {
			const propertyId = propertyIdOfColumn(r.id);
			return propertyId === undefined || ids.has(propertyId);
		});
		if (kept.length !== next.length) changed = true;
		return changed ? normaliseColumns(kept, this.#mode) : null;
	}

	#withMetadataRows(rows: DetailsViewColumnConfig[], profile: DirectoryMetadataProfile): DetailsViewColumnConfig[] {
		const offered = offeredMetadataColumns(profile, this.#host.metadataProviders());
		let last = rows.reduce((max, r) => Math.max(max, r.order), -1);
		const next = [...rows];
		const have = new Set(rows.map((r) => r.id));
		for (const d of offered) {
			if (have.has(d.id)) continue;
			have.add(d.id);
			next.push({ id: d.id, visible: false, width: d.defaultWidth, order: ++last, frozen: false, source: 'metadata', visibilitySource: 'default' });
		}
		return next.length === rows.length ? rows : normaliseColumns(next, this.#mode);
	}

	/** The providers and offered metadata columns, read once for a pass over many ids. */
	#lookup(): DefinitionLookup {
		let providers: readonly MetadataProviderInfo[] | undefined;
		let offered: Map<string, ColumnDefinition> | undefined;
		const lookup: DefinitionLookup = {
			providers: () => (providers ??= this.#host.metadataProviders()),
			offered: () => {
				if (offered) return offered;
				offered = new Map();
				for (const d of offeredMetadataColumns(this.#profile, lookup.providers())) if (!offered.has(d.id)) offered.set(d.id, d);
				return offered;
			}
		};
		return lookup;
	}

	#definitionIn(id: string, lookup: DefinitionLookup): ColumnDefinition | undefined {
		const fileColumn = FILE_COLUMNS.find((c) => c.id === id);
		if (fileColumn) return fileColumn;
		const propertyId = propertyIdOfColumn(id);
		if (propertyId !== undefined) {
			const workspace = this.#host.workspace();
			const property = workspace.isInWorkspace ? workspace.getProperty(propertyId) : undefined;
			return property ? propertyColumnDefinition(property) : undefined;
		}
		const meta = parseMetadataColumnId(id);
		if (meta && isMetadataColumnAvailable(id, this.#profile, lookup.providers())) {
			return lookup.offered().get(id) ?? this.#profileLessDefinition(id, lookup.providers());
		}
		return undefined;
	}

	#profileLessDefinition(id: string, providers: readonly MetadataProviderInfo[]): ColumnDefinition | undefined {
		const parsed = parseMetadataColumnId(id);
		const provider = providers.find((p) => p.id === parsed?.providerId);
		const field = provider?.schemaFields.find((f) => f.key === parsed?.fieldKey);
		if (!provider || !field) return unknownColumnDefinition(id);
		return offeredMetadataColumns(
			{ path: '-', fileCount: 0, sampledCount: 0, providers: { [provider.id]: { matchedFiles: 3, ratio: 1, columnMenuFields: [field.key] } } },
			[provider]
		)[0];
	}

	#rebuildOverlay(mode: string) {
		this.#rows = normaliseColumns(factoryColumns(mode), mode);
	}

	#update(id: string, changes: Partial<DetailsViewColumnConfig>) {
		if (!this.#rows.some((r) => r.id === id)) return;
		this.#rows = this.#rows.map((r) => (r.id === id ? { ...r, ...changes } : r));
		this.#persist();
	}

	#persist() {
		if (this.#suppress || this.#overlay) return;
		this.#host.persist(this.toLayoutBundle());
	}
}

const frozenFromFactory = (factory: DetailsViewColumnConfig[]) =>
	factory.reduce((max, r) => (r.frozen && r.order > max ? r.order : max), -1);

export { isFileColumnId };
