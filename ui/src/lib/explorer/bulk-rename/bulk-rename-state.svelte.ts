// One open Bulk Rename dialog: the expression, the template and the options, the preview they
// give, the metadata the template reads, and the core's check of the plan.
import type { FileEntry } from '../file-entry';
import { readBulkRenameMetadataValues, type BulkRenameMetadataSource } from './bulk-rename-metadata';
import {
	BULK_RENAME_DEFAULT_OPTIONS,
	bulkRenamePaths,
	invalidBulkRenamePreview,
	type BulkRenameOptions,
	type BulkRenamePath,
	type BulkRenamePreview,
	type BulkRenamePreviewRow
} from './bulk-rename-preview';
import { createPreviewRunner, PreviewTimeoutError, type BulkRenamePreviewRunner } from './bulk-rename-preview-runner';
import { parseBulkRenameTemplate } from './bulk-rename-template';

export const VALIDATION_DELAY_MS = 150;
export const MAX_METADATA_WORKERS = 4;

export type BulkRenamePhase = 'validation' | 'staging' | 'commit' | 'registry' | 'rollback';

export interface BulkRenameRecoveryPath {
	originalPath: string;
	currentPath: string | null;
	error: string;
}

export type BulkRenameBackendOutcome =
	| { status: 'committed'; renamed: BulkRenamePath[] }
	| { status: 'failed'; message: string; phase: BulkRenamePhase; recovery: BulkRenameRecoveryPath[] };

export interface BulkRenameConfig {
	pattern: string;
	template: string;
	options: BulkRenameOptions;
}

/** The last dialog's configuration, reused by the next one while the interface runs. */
export const bulkRenameWorkingConfig: BulkRenameConfig = { pattern: '', template: '', options: { ...BULK_RENAME_DEFAULT_OPTIONS } };

export interface BulkRenameStateEnvironment {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	metadata?: Pick<BulkRenameMetadataSource, 'getProvider' | 'extractMetadata'>;
	runner?: BulkRenamePreviewRunner;
	/** Where every change of the configuration goes; the working configuration by default. */
	config?: BulkRenameConfig;
	requestFrame?(callback: () => void): number;
	cancelFrame?(handle: number): void;
}

export const errorText = (err: unknown) => (typeof err === 'string' ? err : err instanceof Error ? err.message : String(err));

const defaultRequestFrame = (callback: () => void) =>
	typeof requestAnimationFrame === 'function' ? requestAnimationFrame(callback) : (setTimeout(callback, 16) as unknown as number);
const defaultCancelFrame = (handle: number) =>
	typeof cancelAnimationFrame === 'function' ? cancelAnimationFrame(handle) : clearTimeout(handle as unknown as ReturnType<typeof setTimeout>);

export class BulkRenameState {
	readonly files: readonly FileEntry[];
	readonly platform: string;

	pattern = $state('');
	template = $state('');
	options = $state<BulkRenameOptions>({ ...BULK_RENAME_DEFAULT_OPTIONS });

	rows = $state.raw<BulkRenamePreviewRow<FileEntry>[]>([]);
	renameRows = $state.raw<BulkRenamePreviewRow<FileEntry>[]>([]);
	templateError = $state<string | null>(null);
	patternError = $state<string | null>(null);
	planError = $state<string | null>(null);
	executionError = $state<string | null>(null);
	recovery = $state.raw<BulkRenameRecoveryPath[]>([]);
	executing = $state(false);
	validating = $state(false);
	/** How many items still wait for their metadata. */
	loadingCount = $state(0);
	/** A preview asked of the runner and not yet answered. */
	previewing = $state(false);

	readonly error = $derived(this.templateError ?? this.patternError ?? this.planError ?? this.executionError);
	readonly canRename = $derived(
		!this.executing &&
			!this.validating &&
			!this.previewing &&
			this.loadingCount === 0 &&
			!this.templateError &&
			!this.patternError &&
			!this.planError &&
			this.renameRows.length > 0
	);

	#env: BulkRenameStateEnvironment;
	#runner: BulkRenamePreviewRunner;
	#config: BulkRenameConfig;
	#values = new Map<string, Map<string, string | null>>();
	#loading = new Set<string>();
	#loadGeneration = 0;
	#previewGeneration = 0;
	#validationGeneration = 0;
	#destroyed = false;
	#frame: number | null = null;
	#timer: ReturnType<typeof setTimeout> | null = null;

	constructor(files: readonly FileEntry[], platform: string, env: BulkRenameStateEnvironment) {
		this.files = files;
		this.platform = platform;
		this.#env = env;
		this.#runner = env.runner ?? createPreviewRunner();
		this.#config = env.config ?? bulkRenameWorkingConfig;
		this.pattern = this.#config.pattern;
		this.template = this.#config.template;
		this.options = { ...this.#config.options };
		this.#startLoad();
	}

	setPattern(pattern: string): void {
		if (pattern === this.pattern) return;
		this.pattern = this.#config.pattern = pattern;
		this.rebuild();
	}

	setTemplate(template: string): void {
		if (template === this.template) return;
		this.template = this.#config.template = template;
		this.#startLoad();
	}

	setOption(key: keyof BulkRenameOptions, value: boolean): void {
		if (this.options[key] === value) return;
		this.options = { ...this.options, [key]: value };
		this.#config.options = { ...this.options };
		this.rebuild();
	}

	/** The plan of the rows to rename, as the core takes it. */
	get paths(): BulkRenamePath[] {
		return bulkRenamePaths(this.renameRows);
	}

	/** Recomputes the rows, then checks the plan with the core once the typing settles. */
	rebuild(): void {
		if (this.#destroyed) return;
		this.#resetValidation();
		const generation = ++this.#previewGeneration;
		this.previewing = true;
		const input = {
			files: this.files,
			pattern: this.pattern,
			template: this.template,
			options: { ...this.options },
			platform: this.platform,
			metadata: this.#values,
			loading: this.#loading
		};
		this.#runner.run(input).then(
			(preview) => {
				if (preview && generation === this.#previewGeneration) this.#apply(preview);
			},
			(err: unknown) => {
				if (generation !== this.#previewGeneration) return;
				const message = err instanceof PreviewTimeoutError ? err.message : errorText(err);
				this.#apply(invalidBulkRenamePreview(this.files, message, { patternError: message }));
			}
		);
	}

	async execute(): Promise<BulkRenameBackendOutcome> {
		if (!this.canRename) return { status: 'failed', message: 'Bulk Rename is not ready', phase: 'validation', recovery: [] };
		this.executing = true;
		this.executionError = null;
		this.recovery = [];
		let outcome: BulkRenameBackendOutcome;
		try {
			outcome = await this.#env.invoke<BulkRenameBackendOutcome>('bulk_rename_paths_cmd', { paths: this.paths });
			if (outcome.status === 'failed') {
				this.recovery = outcome.recovery ?? [];
				this.executionError =
					this.recovery.length > 0 ? `${outcome.message} ${this.recovery.length} item(s) need recovery.` : outcome.message;
			}
		} catch (err) {
			this.executionError = errorText(err);
			outcome = { status: 'failed', message: this.executionError, phase: 'commit', recovery: [] };
		} finally {
			this.executing = false;
		}
		return outcome;
	}

	destroy(): void {
		this.#destroyed = true;
		this.#loadGeneration++;
		this.#previewGeneration++;
		this.#resetValidation();
		this.#cancelFrame();
		this.#runner.destroy();
	}

	#apply(preview: BulkRenamePreview<FileEntry>) {
		this.previewing = false;
		this.rows = preview.rows;
		this.renameRows = preview.renameRows;
		this.templateError = preview.templateError;
		this.patternError = preview.patternError;
		this.#scheduleValidation();
	}

	#resetValidation() {
		this.#validationGeneration++;
		if (this.#timer !== null) clearTimeout(this.#timer);
		this.#timer = null;
		this.planError = null;
		this.validating = false;
	}

	#scheduleValidation() {
		this.#resetValidation();
		if (this.#destroyed || this.#loading.size > 0 || this.templateError || this.patternError || this.renameRows.length === 0) return;
		const generation = this.#validationGeneration;
		const paths = this.paths;
		this.validating = true;
		this.#timer = setTimeout(async () => {
			this.#timer = null;
			try {
				const outcome = await this.#env.invoke<BulkRenameBackendOutcome>('validate_bulk_rename_paths_cmd', { paths });
				if (generation === this.#validationGeneration && outcome.status === 'failed') this.planError = outcome.message;
			} catch (err) {
				if (generation === this.#validationGeneration) this.planError = errorText(err);
			} finally {
				if (generation === this.#validationGeneration) this.validating = false;
			}
		}, VALIDATION_DELAY_MS);
	}

	#startLoad() {
		const generation = ++this.#loadGeneration;
		this.#cancelFrame();
		const parsed = parseBulkRenameTemplate(this.template);
		const refs = parsed.ok ? parsed.metadataVariables : [];
		const metadata = this.#env.metadata;
		if (refs.length === 0 || !metadata) {
			this.#loading = new Set();
			this.loadingCount = 0;
			this.rebuild();
			return;
		}
		this.#loading = new Set(this.files.map((f) => f.path));
		this.loadingCount = this.#loading.size;
		this.rebuild();
		let next = 0;
		const worker = async () => {
			while (next < this.files.length) {
				if (this.#destroyed || generation !== this.#loadGeneration) return;
				const file = this.files[next++];
				let values: Map<string, string | null>;
				try {
					values = await readBulkRenameMetadataValues(metadata, file, refs);
				} catch {
					values = new Map();
				}
				if (this.#destroyed || generation !== this.#loadGeneration) return;
				this.#store(file.path, values);
			}
		};
		const workers = Array.from({ length: Math.min(MAX_METADATA_WORKERS, this.files.length) }, worker);
		void Promise.all(workers).then(() => {
			if (this.#destroyed || generation !== this.#loadGeneration) return;
			this.#cancelFrame();
			this.rebuild();
		});
	}

	#store(path: string, values: Map<string, string | null>) {
		this.#values.set(path, values);
		this.#loading.delete(path);
		this.loadingCount = this.#loading.size;
		if (this.#frame !== null) return;
		const request = this.#env.requestFrame ?? defaultRequestFrame;
		this.#frame = request(() => {
			this.#frame = null;
			this.rebuild();
		});
	}

	#cancelFrame() {
		if (this.#frame === null) return;
		(this.#env.cancelFrame ?? defaultCancelFrame)(this.#frame);
		this.#frame = null;
	}
}
