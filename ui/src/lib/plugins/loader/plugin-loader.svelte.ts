// The window's owner of community plug-ins: what is installed, enabled and approved, safe mode,
// install and uninstall from the registry, and activation of verified code in sandboxed frames.
import { SvelteMap } from 'svelte/reactivity';
import { parseManifest, permissionSetsDiffer, sortedPermissionSnapshot, validateIdentityProjections, manifestIdentity, type PluginManifest } from '../manifest/manifest';
import { cachePluginRuntimeFromNative, isPluginRuntimeCompatible } from '../manifest/runtime-versions';
import { compareSemver } from '../manifest/semver';
import type { PluginDatabaseSchema, PluginDatabaseTransaction } from '../database/plugin-database';
import type { PluginSettings } from '../settings/plugin-settings.svelte';
import type { PluginEventBus } from '../api/events-api';
import type { PluginApiHost } from '../api/host-api';
import type { PluginInvoke } from '$lib/session/kv-store';
import type { CoreInvoke, HostClipboard } from '../api/gated-invoke';
import type { PluginManager } from '../plugin-manager';
import type { PluginAPI, QuorexPlugin } from '../types';
import { openRealmFrame, realmHost, releaseWarmRealmFrames, type RealmCallHandler, type RealmFrame } from '../realm/plugin-realm';
import { frameSurfaceRuntime, metadataRead, proxyProviders, type ProxiedProviders } from '../realm/provider-proxies';
import { checkCandidate, checksumAsset, checksumCandidate, utf8ByteLength } from './checksums';
import { pluginsFolderWalk } from './first-reads';
import { extractVersionFromTag, fetchCommunityIndex, findPluginInIndex, type CommunityPluginEntry, type RegistrySettings } from './community-registry';
import { downloadPluginFiles, fetchLatestRelease } from './release-download';
import {
	COMMUNITY_SAFE_MODE_BLOCKED_MESSAGE,
	PluginDiagnosticError,
	pluginDiagnosticFromError,
	validatePluginStyles,
	type PluginDiagnostic,
	type PluginDiagnosticCode,
	type PluginRuntimeStage
} from './diagnostics';

export interface PluginInstallMetaWire {
	installedAt?: string;
	updatedAt?: string;
	sourceRepo?: string;
	lastReleaseUrl?: string;
	candidateChecksum?: string;
	candidateInventory?: string[];
}

/** What "Uninstall - keep data" left for a later install: whose data it was and where it came from. */
export interface PluginKeptDataWire {
	name: string;
	sourceRepo?: string | null;
}

export interface PluginTrustStateWire {
	approvedPermissions: Record<string, string[]>;
	installMeta: Record<string, PluginInstallMetaWire>;
	keptData: Record<string, PluginKeptDataWire>;
}

export interface InstalledPlugin {
	manifest: PluginManifest;
	enabled: boolean;
	installedAt: string;
	updatedAt?: string;
	sourceRepo?: string;
	lastReleaseUrl?: string;
	needsPermissionReview: boolean;
	/** No install metadata: its files were never checked against a release. */
	unverified: boolean;
	/** An approval is stored, whether or not it still matches. */
	hasApproval: boolean;
}

export interface PluginUpdate {
	pluginId: string;
	currentVersion: string;
	latestVersion: string;
	releaseUrl: string;
}

export interface PluginLoaderHost {
	invoke: CoreInvoke;
	/** Ends the reads begun before the loader loaded, once its start has taken them. */
	endFirstReads?: () => void;
	manager: PluginManager;
	registry: RegistrySettings;
	fetch: typeof fetch;
	clipboard: HostClipboard;
	origin: string;
	quorexHome: () => Promise<string | undefined> | string | undefined;
	/** Built-in ids a community plug-in may not take. */
	isBuiltin: (id: string) => boolean;
	invokePlugin: PluginInvoke;
	settings?: (id: string) => PluginSettings | undefined;
	events?: PluginEventBus;
	deleteUserData?: (id: string) => Promise<void>;
	/** The window's panes, centre tabs, known Workspace Folders and preferences, as the interface objects see them. */
	windowApi?: () => Omit<PluginApiHost, 'invoke' | 'invokePlugin'>;
	/** The preview members (`getMetadata`, `openFullscreen`, `navigateTo`) over a plug-in's object. */
	previewAPI?: (pluginId: string, base: PluginAPI) => Record<string, unknown>;
	invalidateMetadata?: (path: string) => void;
	appSettings?: PluginApiHost['appSettings'];
	/** Prepares the icons a manifest names. */
	preloadIcons?: (icons: readonly string[]) => void;
	/** Settles when plug-in frames may run code; their pages load and their files are read and checked before it. */
	framesAllowed?: () => Promise<void>;
	/**
	 * Settles when community plug-ins may register: once the built-in ones are active. Their frames
	 * load, and their code runs there, before it.
	 */
	registrationAllowed?: () => Promise<void>;
	/**
	 * Called once the start has read and checked the files of every plug-in it starts, and their call
	 * handler has loaded: what remains runs in their frames and at registration. Called again, to no
	 * effect, when the start ends.
	 */
	startChecked?: () => void;
}

/** A frame's declared schema, each migration's step run by the frame under the open transaction. */
function frameDatabaseSchema(
	described: unknown,
	runStep: (tx: PluginDatabaseTransaction, from: number, to: number) => Promise<unknown>
): PluginDatabaseSchema | undefined {
	if (!described || typeof described !== 'object') return undefined;
	const schema = described as PluginDatabaseSchema;
	const migrations = Array.isArray(schema.migrations)
		? schema.migrations.map((m) => ({ from: m?.from, to: m?.to, up: (tx: PluginDatabaseTransaction) => runStep(tx, m?.from, m?.to) }))
		: undefined;
	return { ...schema, migrations };
}

const message = (err: unknown) => (err instanceof Error ? err.message : String(err)) || 'Unknown error';
const emptyTrust = (): PluginTrustStateWire => ({ approvedPermissions: {}, installMeta: {}, keptData: {} });
const trustFrom = (state: Partial<PluginTrustStateWire> | null | undefined): PluginTrustStateWire => ({
	approvedPermissions: { ...(state?.approvedPermissions ?? {}) },
	installMeta: { ...(state?.installMeta ?? {}) },
	keptData: { ...(state?.keptData ?? {}) }
});
const now = () => new Date().toISOString();

interface Running {
	realm: RealmFrame;
	api: PluginAPI;
}

export class PluginLoader {
	communityIndex = $state.raw<CommunityPluginEntry[]>([]);
	installedPlugins = new SvelteMap<string, InstalledPlugin>();
	enabledPlugins = $state.raw<ReadonlySet<string>>(new Set());
	isLoading = $state(false);
	lastError = $state<string | null>(null);
	activationErrors = new SvelteMap<string, string>();
	diagnostics = new SvelteMap<string, PluginDiagnostic>();
	communitySafeMode = $state(true);
	isInitialized = $state(false);
	/** Set when the trust state could not be read: nothing saves over it then. */
	trustReadFailed = $state(false);
	#trust: PluginTrustStateWire = emptyTrust();
	#previousMeta = new Map<string, PluginInstallMetaWire | null>();
	#running = new Map<string, Running>();
	/** The manifest text each installed row was parsed from. */
	#manifestTexts = new Map<string, string>();
	/**
	 * main.js and the theme files' names of enabled plug-ins, read at start beside their manifests;
	 * taken (once) by their activation.
	 */
	#prefetched = new Map<string, { code: Promise<string>; themes: Promise<string[]> }>();
	#pluginsDirAsked: Promise<string | undefined> | null = null;
	/** The start's walk of the plug-ins folder (null when it failed: each plug-in's folder is then listed on its own). */
	#themeCarriers: Promise<{ walked: Set<string>; carriers: Set<string> } | null> | null = null;
	/** Plug-ins whose files changed since their approval: they wait for a new one. */
	#changed = new Set<string>();
	/** The checked text of each file of the plug-ins activated, as read when checked. */
	#verified = new Map<string, Map<string, string>>();
	readonly #host: PluginLoaderHost;

	constructor(host: PluginLoaderHost) {
		this.#host = host;
	}

	get trustState(): Readonly<PluginTrustStateWire> {
		return this.#trust;
	}

	async initialize(): Promise<void> {
		if (this.isInitialized) return;
		this.isLoading = true;
		this.lastError = null;
		try {
			// The reads go out together: the manifests as soon as the ids are known, and the code of the enabled
			// plug-ins beside them (each file is still read once, and checked before it runs).
			const invoke = this.#host.invoke;
			const listed = invoke<string[]>('list_installed_plugins_cmd');
			const states = invoke<{ enabled: string[] }>('get_plugins_state_cmd');
			const texts = listed.then((ids) =>
				Promise.all((ids ?? []).map((id) => invoke<string>('read_plugin_manifest_cmd', { pluginId: id }).then((text) => [id, text] as const, () => [id, null] as const)))
			);
			const trusted = this.#readTrust();
			this.#themeCarriers = this.#listThemeCarriers();
			const runtime = cachePluginRuntimeFromNative(invoke);
			const safeMode = this.refreshCommunitySafeModeFromConfig();
			for (const later of [texts, runtime, safeMode]) later.catch(() => {});
			const [ids, state] = await Promise.all([listed, states, trusted]);
			const installed = new Set(ids ?? []);
			for (const id of state?.enabled ?? []) if (installed.has(id) && this.checkedFiles(id)?.includes('main.js')) this.#prefetchCode(id);
			const [read] = await Promise.all([texts, runtime, safeMode]);
			const enabled = new Set(state?.enabled ?? []);
			this.enabledPlugins = enabled;
			this.installedPlugins.clear();
			for (const [id, text] of read) {
				const row = text === null ? null : this.#rowFromText(id, text, false);
				if (row) this.installedPlugins.set(id, { ...row, enabled: enabled.has(id) });
			}
			if (!this.communitySafeMode) await this.#activateEnabled(this.#host.startChecked);
			this.isInitialized = true;
		} catch (err) {
			this.lastError = message(err);
		} finally {
			this.#host.startChecked?.();
			this.#host.endFirstReads?.();
			this.#prefetched.clear();
			this.#themeCarriers = null;
			releaseWarmRealmFrames();
			this.isLoading = false;
		}
	}

	/**
	 * Re-reads the installed and enabled plug-ins, approvals and safe mode another window may have
	 * changed, and starts or stops them to match. One runs at a time: one begun beside another could
	 * read the older state last and stop a plug-in just enabled.
	 */
	resync(): Promise<void> {
		// Frames loaded ahead that no plug-in took are removed once it has run.
		const run = this.#resyncs.then(() => this.#resyncNow()).finally(releaseWarmRealmFrames);
		this.#resyncs = run.catch(() => {});
		return run;
	}

	#resyncs: Promise<void> = Promise.resolve();

	async #resyncNow(): Promise<void> {
		if (!this.isInitialized) return this.initialize();
		try {
			await this.#readTrust();
			const ids = new Set(await this.#host.invoke<string[]>('list_installed_plugins_cmd'));
			const state = await this.#host.invoke<{ enabled: string[] }>('get_plugins_state_cmd');
			this.enabledPlugins = new Set(state?.enabled ?? []);
			for (const id of [...this.installedPlugins.keys()]) {
				if (!ids.has(id)) {
					await this.#deactivateInstalled(id).catch(() => {});
					this.installedPlugins.delete(id);
				}
			}
			for (const id of ids) {
				const row = await this.#readRow(id, false);
				if (row) this.installedPlugins.set(id, { ...row, enabled: this.enabledPlugins.has(id) });
			}
			for (const id of [...this.#running.keys()]) {
				const row = this.installedPlugins.get(id);
				if (!row || !row.enabled || row.needsPermissionReview) await this.#deactivateInstalled(id).catch(() => {});
			}
			await this.refreshCommunitySafeModeFromConfig();
			if (this.communitySafeMode) await this.disableEnabledCommunityPluginsForSafeMode();
			else await this.#activateEnabled();
		} catch (err) {
			this.lastError = message(err);
		}
	}

	async refreshCommunitySafeModeFromConfig(): Promise<void> {
		let safe = true;
		try {
			const config = await this.#host.invoke<{ plugins?: { community_plugins_safe_mode?: unknown } }>('get_config_cmd');
			safe = config?.plugins?.community_plugins_safe_mode !== false;
		} catch {
			safe = true;
		}
		const turnedOff = this.communitySafeMode && !safe;
		this.communitySafeMode = safe;
		if (turnedOff && this.isInitialized) await this.#activateEnabled();
	}

	async disableEnabledCommunityPluginsForSafeMode(): Promise<void> {
		for (const id of this.enabledPlugins) await this.#deactivateInstalled(id).catch(() => {});
	}

	/** The files its install checked, when it recorded them. */
	checkedFiles(id: string): readonly string[] | undefined {
		const meta = this.#trust.installMeta[id];
		return meta?.candidateChecksum && meta.candidateInventory?.length ? meta.candidateInventory : undefined;
	}

	/** A checked file's text as its activation read it (themes load these, not the disk's). */
	verifiedText(id: string, filename: string): string | undefined {
		return this.#verified.get(id)?.get(filename);
	}

	isInstalled = (id: string) => this.installedPlugins.has(id);
	isEnabled = (id: string) => this.enabledPlugins.has(id);
	getInstalledPlugin = (id: string) => this.installedPlugins.get(id);
	getRuntimeStatus(id: string) {
		return {
			installed: this.installedPlugins.has(id),
			enabled: this.enabledPlugins.has(id),
			loaded: this.#host.manager.hasPlugin(id),
			activated: this.#host.manager.isActive(id)
		};
	}

	copyableDiagnostics(id: string): string {
		const m = this.installedPlugins.get(id)?.manifest;
		const plugin = m
			? { id: m.id, version: m.version, minAppVersion: m.minAppVersion, pluginApiVersion: m.pluginApiVersion, permissions: m.permissions ?? [] }
			: { id };
		return JSON.stringify({ plugin, stages: this.getRuntimeStatus(id), diagnostic: this.diagnostics.get(id) ?? null }, null, 2);
	}

	// Community actions

	async #gate(): Promise<void> {
		await this.refreshCommunitySafeModeFromConfig();
		if (this.communitySafeMode) throw new Error(COMMUNITY_SAFE_MODE_BLOCKED_MESSAGE);
	}

	async refreshCommunityIndex(): Promise<void> {
		await this.#gate();
		this.isLoading = true;
		try {
			this.communityIndex = await fetchCommunityIndex(this.#host.registry, this.#host.fetch);
		} catch (err) {
			this.lastError = message(err);
			throw err;
		} finally {
			this.isLoading = false;
		}
	}

	async checkForUpdates(): Promise<PluginUpdate[]> {
		if (this.communitySafeMode) return [];
		const updates: PluginUpdate[] = [];
		for (const [id, row] of this.installedPlugins) {
			const entry = findPluginInIndex(this.communityIndex, id);
			if (!entry) continue;
			try {
				const release = await fetchLatestRelease(entry.repo, this.#host.registry, this.#host.fetch);
				const latest = extractVersionFromTag(release.tag_name);
				if (compareSemver(latest, row.manifest.version) > 0)
					updates.push({ pluginId: id, currentVersion: row.manifest.version, latestVersion: latest, releaseUrl: release.html_url });
			} catch {
				// One plug-in's failed check hides only its own hint.
			}
		}
		return updates;
	}

	async installPlugin(id: string): Promise<void> {
		await this.#gate();
		this.isLoading = true;
		this.lastError = null;
		try {
			await this.#install(id);
		} catch (err) {
			this.#recordFailure(id, err, 'PLUGIN_MANIFEST_INVALID', 'installed');
			this.lastError = `[${this.diagnostics.get(id)!.code}] ${message(err)}`;
			throw err;
		} finally {
			this.isLoading = false;
		}
	}

	async #install(id: string): Promise<void> {
		const mismatch = (text: string) => new PluginDiagnosticError('PLUGIN_RELEASE_ASSET_MISMATCH', 'installed', text);
		const entry = findPluginInIndex(this.communityIndex, id);
		if (!entry) throw new Error(`Plugin not found in community index: ${id}`);
		const release = await fetchLatestRelease(entry.repo, this.#host.registry, this.#host.fetch);
		const files = await downloadPluginFiles(release, this.#host.fetch);
		const record = entry.release;
		if (!record) throw mismatch(`Registry entry "${id}" has no verified release contract`);
		if (release.draft || release.prerelease) throw mismatch(`Latest release for "${id}" must be stable`);
		const releaseNames = release.assets.map((a) => a.name).sort();
		const recordNames = record.assets.map((a) => a.name).sort();
		if (release.tag_name !== record.tag || releaseNames.join('\0') !== recordNames.join('\0'))
			throw mismatch(`GitHub release tag/assets do not match the immutable registry record for "${id}"`);
		for (const asset of record.assets) {
			const file = files.releaseFiles.find((f) => f.name === asset.name);
			if (!file || utf8ByteLength(file.content) !== asset.size || (await checksumAsset(file.content)) !== asset.sha256)
				throw mismatch(`Release asset "${asset.name}" does not match the registry checksum`);
		}
		const candidate = await checksumCandidate(files.releaseFiles.map((f) => ({ filename: f.name, content: f.content })));
		if (candidate !== record.candidateSha256) throw mismatch(`Release candidate checksum does not match the registry for "${id}"`);
		const parsed = parseManifest(files.manifest);
		const invalid = (text: string) => new PluginDiagnosticError('PLUGIN_MANIFEST_INVALID', 'installed', text);
		if (!parsed.manifest) throw invalid(`Invalid plugin manifest: ${parsed.errors.join(', ')}`);
		const manifest = parsed.manifest;
		if (entry.id !== manifest.id || id !== manifest.id)
			throw invalid(`Plugin id mismatch: registry "${entry.id}", manifest "${manifest.id}", requested "${id}"`);
		const identity = validateIdentityProjections(manifestIdentity(manifest), [
			{ source: 'registry', id: entry.id, version: record.version },
			{ source: 'releaseTag', id: entry.id, version: extractVersionFromTag(release.tag_name) }
		]).errors;
		if (manifest.repository !== undefined) {
			const expected = `${this.#host.registry.webBase}/${entry.repo}`;
			const given = manifest.repository.replace(/\/+$/, '').replace(/\.git$/, '');
			if (given !== expected) identity.push(`registry.repository "${expected}" does not match manifest "${manifest.repository}"`);
		}
		if (identity.length) throw invalid(`Plugin identity mismatch: ${identity.join('; ')}`);
		if (!isPluginRuntimeCompatible(manifest))
			throw new PluginDiagnosticError(
				'PLUGIN_COMPATIBILITY_FAILED',
				'enabled',
				'Plugin is not compatible with this Quorex build (app ≥ ' + manifest.minAppVersion + ', plugin API ≤ supported contract).'
			);
		const installed = this.installedPlugins.get(id);
		if ((this.#host.isBuiltin(id) || id.startsWith('quorex.')) && !installed) throw new Error(`Plugin id "${id}" is reserved or conflicts with a built-in plugin.`);
		const list = [
			{ filename: 'manifest.json', content: files.manifest },
			{ filename: 'main.js', content: files.mainJs },
			...(files.stylesCss !== undefined ? [{ filename: 'styles.css', content: files.stylesCss }] : []),
			...(files.themeFiles ?? []).map((t) => ({ filename: t.path, content: t.content }))
		];
		if ((await checksumCandidate(list)) !== candidate) throw mismatch('Installed file projection changed the verified candidate checksum');
		const previous = this.#trust.installMeta[id];
		if (installed && installed.manifest.version === manifest.version && previous?.candidateChecksum && previous.candidateChecksum !== candidate)
			throw mismatch(`Immutable plugin version ${manifest.version} cannot be replaced with different bytes`);
		if (this.trustReadFailed) throw new Error('The plugin trust state could not be read; nothing is saved over it.');

		await this.#host.invoke('install_plugin_files_cmd', { pluginId: manifest.id, files: list });
		this.#manifestTexts.delete(id);
		this.#previousMeta.set(id, previous ? structuredClone($state.snapshot(previous)) : null);
		const meta: PluginInstallMetaWire = {
			installedAt: previous?.installedAt ?? now(),
			...(installed ? { updatedAt: now() } : {}),
			sourceRepo: entry.repo,
			lastReleaseUrl: release.html_url,
			candidateChecksum: candidate,
			candidateInventory: list.map((f) => f.filename)
		};
		try {
			await this.#saveTrust((t) => {
				t.installMeta[id] = meta;
				if (t.keptData[id] && t.keptData[id].sourceRepo === entry.repo) delete t.keptData[id];
			});
		} catch (err) {
			// Files without their install record would run unverified: take them back out.
			await this.#rollbackInstall(id).catch(() => {});
			throw err;
		}
		this.installedPlugins.set(id, {
			manifest,
			enabled: this.enabledPlugins.has(id),
			installedAt: meta.installedAt!,
			updatedAt: meta.updatedAt,
			sourceRepo: meta.sourceRepo,
			lastReleaseUrl: meta.lastReleaseUrl,
			needsPermissionReview: this.#needsReview(id, manifest),
			unverified: false,
			hasApproval: this.#trust.approvedPermissions[id] !== undefined
		});
		this.#clearFailure(id);
	}

	async updatePlugin(id: string): Promise<void> {
		await this.#gate();
		const wasEnabled = this.enabledPlugins.has(id);
		const wasActive = this.#host.manager.isActive(id);
		const kept = wasActive ? await this.#host.manager.prepareReloadState(id) : undefined;
		await this.installPlugin(id);
		if (!this.installedPlugins.has(id) || !wasEnabled) return this.#finalizeInstall(id);
		if (wasActive) await this.#deactivateInstalled(id).catch(() => {});
		// A new permission list waits for its approval, which activates it or rolls it back.
		if (this.installedPlugins.get(id)!.needsPermissionReview) return;
		try {
			await this.#activateInstalled(id);
			await this.#host.manager.completeReload(id, kept);
			await this.#finalizeInstall(id);
		} catch (err) {
			await this.#deactivateInstalled(id).catch(() => {});
			await this.#rollbackInstall(id).catch(() => {});
			await this.#refreshRow(id);
			await this.#activateInstalled(id).catch(() => {});
			this.#recordFailure(id, err, 'PLUGIN_ACTIVATION_FAILED', 'activated');
			throw err;
		}
	}

	async approvePluginPermissions(id: string): Promise<void> {
		const row = this.installedPlugins.get(id);
		if (!row) throw new Error(`Plugin not installed: ${id}`);
		const previous = this.#trust.approvedPermissions[id];
		const snapshot = sortedPermissionSnapshot(row.manifest.permissions);
		await this.#saveTrust((t) => {
			t.approvedPermissions[id] = snapshot;
			// An approval of files never checked against a release records what was approved.
			if (row.unverified && !t.installMeta[id]) t.installMeta[id] = {};
		});
		// Files never checked, or changed since, are approved as they now stand.
		if (row.unverified || this.#changed.has(id)) await this.#recordApprovedFiles(id);
		this.installedPlugins.set(id, { ...this.installedPlugins.get(id)!, needsPermissionReview: false, hasApproval: true });
		await this.refreshCommunitySafeModeFromConfig();
		if (this.enabledPlugins.has(id) && !this.communitySafeMode && !this.#host.manager.isActive(id)) {
			try {
				await this.#activateInstalled(id);
				await this.#finalizeInstall(id);
			} catch (err) {
				try {
					await this.#rollbackInstall(id);
					await this.#saveTrust((t) => {
						if (previous) t.approvedPermissions[id] = previous;
						else delete t.approvedPermissions[id];
					});
					await this.#refreshRow(id);
					if (previous) await this.#activateInstalled(id);
				} catch (recovery) {
					throw new PluginDiagnosticError('PLUGIN_ROLLBACK_FAILED', 'activated', `Failed to activate approved update and restore "${id}"`, {
						cause: [err, recovery]
					});
				}
				throw err;
			}
		}
	}

	/** Records the checksum of every file the plug-in loads, themes included, as it stands on disk. */
	async #recordApprovedFiles(id: string): Promise<void> {
		try {
			const names = ['manifest.json', 'main.js', ...(await this.#themeFileNames(id))];
			const files = await Promise.all(names.map(async (filename) => ({ filename, content: await this.#readFile(id, filename) })));
			try {
				files.push({ filename: 'styles.css', content: await this.#readFile(id, 'styles.css') });
			} catch {
				// No style sheet.
			}
			const checksum = await checksumCandidate(files);
			await this.#saveTrust((t) => (t.installMeta[id] = { ...t.installMeta[id], candidateChecksum: checksum, candidateInventory: files.map((f) => f.filename) }));
			this.#changed.delete(id);
			const row = this.installedPlugins.get(id);
			if (row) this.installedPlugins.set(id, { ...row, unverified: false, needsPermissionReview: this.#needsReview(id, row.manifest) });
		} catch {
			// The approval stands; the plug-in stays unverified (or changed, and so still waits for review).
		}
	}

	/** The folder of the installed plug-ins: asked once (a failed ask is asked again). */
	pluginsDir(): Promise<string | undefined> {
		const asked = (this.#pluginsDirAsked ??= this.#host.invoke<string>('get_plugins_dir_cmd').then(
			(dir) => dir,
			() => ((this.#pluginsDirAsked = null), undefined)
		));
		return asked;
	}

	/**
	 * One walk of the plug-ins folder's real folders (links are not walked) stands for a listing of
	 * each plug-in's own: `walked` holds the plug-in folders it went through, `carriers` those of them
	 * holding a "themes" folder.
	 */
	async #listThemeCarriers(): Promise<{ walked: Set<string>; carriers: Set<string> } | null> {
		const dir = await this.pluginsDir();
		if (typeof dir !== 'string' || !dir) return null;
		const sep = dir.includes('\\') ? '\\' : '/';
		try {
			const walk = pluginsFolderWalk(dir);
			const folders = await this.#host.invoke<{ path: string }[]>(walk.command, walk.args);
			if (!Array.isArray(folders)) return null;
			const walked = new Set<string>();
			const carriers = new Set<string>();
			for (const { path } of folders) {
				const parts = typeof path === 'string' && path.startsWith(dir + sep) ? path.slice(dir.length + 1).split(sep) : [];
				if (parts.length === 1) walked.add(parts[0]);
				if (parts.length === 2 && parts[1] === 'themes') carriers.add(parts[0]);
			}
			return { walked, carriers };
		} catch {
			return null;
		}
	}

	/** "themes/<slug>/theme.json" and "theme.css" of each theme folder the plug-in holds. */
	async #themeFileNames(id: string): Promise<string[]> {
		const dir = await this.pluginsDir();
		if (typeof dir !== 'string' || !dir) return [];
		// A plug-in folder the start's walk went through without a themes folder needs no listing of its own.
		const walk = await this.#themeCarriers;
		if (walk?.walked.has(id) && !walk.carriers.has(id)) return [];
		const sep = dir.includes('\\') ? '\\' : '/';
		const listing = async (path: string) => {
			const entries = await this.#host.invoke<{ name: string; is_dir: boolean }[]>('read_directory', { path, activeWorkspaceRoot: null }).catch(() => []);
			return Array.isArray(entries) ? entries : [];
		};
		const names: string[] = [];
		for (const folder of await listing([dir, id, 'themes'].join(sep))) {
			if (!folder.is_dir || !/^[A-Za-z0-9_-]+$/.test(folder.name)) continue;
			for (const file of await listing([dir, id, 'themes', folder.name].join(sep)))
				if (!file.is_dir && (file.name === 'theme.json' || file.name === 'theme.css')) names.push(`themes/${folder.name}/${file.name}`);
		}
		return names;
	}

	/**
	 * The name of the plug-in whose kept data waits under this id when this install came from
	 * elsewhere (another repository, or copied in): the person decides before it starts.
	 */
	keptDataQuestion(id: string): string | null {
		const kept = this.#trust.keptData[id];
		if (!kept) return null;
		const source = this.#trust.installMeta[id]?.sourceRepo;
		return source && kept.sourceRepo === source ? null : kept.name;
	}

	/** The person's answer to "Use the data kept from <name>?": no removes it before the plug-in starts. */
	async answerKeptData(id: string, use: boolean): Promise<void> {
		if (!this.#trust.keptData[id]) return;
		if (!use) await this.#host.deleteUserData?.(id);
		await this.#saveTrust((t) => {
			delete t.keptData[id];
		});
	}

	async enablePlugin(id: string): Promise<void> {
		await this.#gate();
		const row = this.installedPlugins.get(id);
		if (!row) throw new Error(`Plugin not installed: ${id}`);
		const kept = this.keptDataQuestion(id);
		if (kept !== null) throw new Error(`Use the data kept from ${kept}? Answer before enabling ${row.manifest.name || id}.`);
		if (this.#needsReview(id, row.manifest)) {
			const err = new PluginDiagnosticError('PLUGIN_PERMISSION_REVIEW_REQUIRED', 'enabled', `Permission review is required before activation (${id}).`);
			this.#recordFailure(id, err, 'PLUGIN_PERMISSION_REVIEW_REQUIRED', 'enabled');
			throw err;
		}
		if (this.enabledPlugins.has(id)) {
			if (!this.#host.manager.isActive(id)) await this.#activateRecorded(id, true);
			return;
		}
		try {
			await this.#activateInstalled(id);
			await this.#host.invoke('set_plugin_enabled_cmd', { pluginId: id, enabled: true });
			this.enabledPlugins = new Set([...this.enabledPlugins, id]);
			this.installedPlugins.set(id, { ...this.installedPlugins.get(id)!, enabled: true, needsPermissionReview: false });
			await this.#finalizeInstall(id);
			this.#clearFailure(id);
		} catch (err) {
			this.#recordFailure(id, err, 'PLUGIN_ACTIVATION_FAILED', 'activated');
			await this.#deactivateInstalled(id).catch(() => {});
			throw err;
		}
	}

	async disablePlugin(id: string): Promise<void> {
		if (!this.enabledPlugins.has(id)) return;
		let deactivation: unknown = null;
		await this.#deactivateInstalled(id).catch((err) => (deactivation = err));
		try {
			await this.#host.invoke('set_plugin_enabled_cmd', { pluginId: id, enabled: false });
		} catch (err) {
			try {
				await this.#activateInstalled(id);
			} catch (again) {
				throw new PluginDiagnosticError('PLUGIN_ROLLBACK_FAILED', 'activated', `Failed to persist disable and restore "${id}"`, { cause: [err, again] });
			}
			throw err;
		}
		const next = new Set(this.enabledPlugins);
		next.delete(id);
		this.enabledPlugins = next;
		const row = this.installedPlugins.get(id);
		if (row) this.installedPlugins.set(id, { ...row, enabled: false });
		// The disable is persisted, so theme preferences naming its themes go back to the defaults.
		await this.#host.manager.commitPluginThemeRemoval(id).catch((err) => console.error(`Failed to reset the themes of "${id}"`, err));
		if (deactivation) throw deactivation;
	}

	async reloadPlugin(id: string): Promise<void> {
		if (!this.installedPlugins.has(id)) throw new Error(`Plugin not installed: ${id}`);
		if (!this.enabledPlugins.has(id)) throw new Error(`Enable "${id}" before reloading it`);
		try {
			const kept = this.#host.manager.isActive(id) ? await this.#host.manager.prepareReloadState(id) : undefined;
			await this.#deactivateInstalled(id);
			await this.#refreshRow(id);
			await this.#activateInstalled(id);
			await this.#host.manager.completeReload(id, kept);
			this.#clearFailure(id);
		} catch (err) {
			this.#recordFailure(id, err, 'PLUGIN_ACTIVATION_FAILED', 'activated');
			throw err;
		}
	}

	async uninstallPlugin(id: string, options: { deleteUserData?: boolean } = {}): Promise<void> {
		this.isLoading = true;
		this.lastError = null;
		let staged = false;
		try {
			if (!(await this.#host.manager.finalizeModuleInstances(id, { remove: false })))
				throw new Error(`Plugin "${id}" has unresolved panel or tab work`);
			if (this.enabledPlugins.has(id)) await this.disablePlugin(id);
			await this.#deactivateInstalled(id).catch(() => {});
			await this.#host.invoke('prepare_plugin_uninstall_cmd', { pluginId: id });
			staged = true;
			if (options.deleteUserData) await this.#host.deleteUserData?.(id);
			const name = this.installedPlugins.get(id)?.manifest.name || id;
			await this.#saveTrust((t) => {
				// Kept data goes to a later install only from the same source, or once the person agrees.
				if (options.deleteUserData) delete t.keptData[id];
				else t.keptData[id] = { name, sourceRepo: t.installMeta[id]?.sourceRepo ?? null };
				delete t.approvedPermissions[id];
				delete t.installMeta[id];
			});
			await this.#host.invoke('finalize_plugin_uninstall_cmd', { pluginId: id });
			staged = false;
			this.#host.manager.removeModuleInstances(id);
			this.#host.manager.forgetPluginModuleInstances(id);
			this.installedPlugins.delete(id);
			this.#manifestTexts.delete(id);
			this.#verified.delete(id);
			this.#changed.delete(id);
			this.#clearFailure(id);
		} catch (err) {
			if (staged)
				await this.#host.invoke('rollback_plugin_uninstall_cmd', { pluginId: id }).catch((e) =>
					console.error(`Failed to restore release files for "${id}" after uninstall failure`, e)
				);
			this.lastError = message(err);
			throw err;
		} finally {
			this.isLoading = false;
		}
	}

	// Activation

	/** Enabled plug-ins start together: each frame loads while the others do. `checked` runs once every one's files are checked. */
	async #activateEnabled(checked?: () => void): Promise<void> {
		const ready = [...this.enabledPlugins].filter((id) => {
			const row = this.installedPlugins.get(id);
			return row && !row.needsPermissionReview && !this.#host.manager.isActive(id) && !this.#running.has(id);
		});
		const checks: Promise<unknown>[] = [];
		const started = Promise.all(ready.map((id) => this.#activateRecorded(id, false, checks).catch(() => {})));
		if (checked) void Promise.allSettled(checks).then(checked);
		await started;
	}

	async #activateRecorded(id: string, rethrow: boolean, checks?: Promise<unknown>[]): Promise<void> {
		try {
			await this.#activateInstalled(id, checks);
			this.#clearFailure(id);
		} catch (err) {
			this.#recordFailure(id, err, 'PLUGIN_ACTIVATION_FAILED', 'activated');
			if (rethrow) throw err;
		}
	}

	#prefetchCode(id: string): void {
		const code = this.#readFile(id, 'main.js');
		const themes = this.#themeFileNames(id);
		code.catch(() => {});
		themes.catch(() => {});
		this.#prefetched.set(id, { code, themes });
	}

	async #readFile(id: string, filename: string): Promise<string> {
		return this.#host.invoke<string>('read_plugin_file_cmd', { pluginId: id, filename });
	}

	/** `checks`: where a start collects, for each activation, its files' check and the call handler's load. */
	async #activateInstalled(id: string, checks?: Promise<unknown>[]): Promise<void> {
		const row = this.installedPlugins.get(id);
		if (!row) throw new Error(`Plugin not installed: ${id}`);
		const kept = this.keptDataQuestion(id);
		if (kept !== null) throw new Error(`Use the data kept from ${kept}? Answer before ${row.manifest.name || id} starts.`);
		const manifest = row.manifest;
		if (!isPluginRuntimeCompatible(manifest))
			throw new PluginDiagnosticError('PLUGIN_COMPATIBILITY_FAILED', 'enabled', `Plugin ${id} is not compatible with this Quorex build`);
		// The frame page loads while the files are read and checked; the code goes to it only once
		// verified and once frames may run code.
		const verified = this.#verifiedCode(id, manifest);
		verified.catch(() => {});
		// Loaded with the first community plug-in (a window without one never needs it), while the
		// frame opens: a frame calls nothing before its code runs.
		const apiModule = import('../api/plugin-api');
		// The interface object needs the frame's declared schema, so it is made once the code has loaded.
		let api: PluginAPI | undefined;
		let realm: RealmFrame;
		const handler = apiModule.then(({ createPluginCallHandler }) =>
			createPluginCallHandler(
				() => api,
				() => realm?.channel
			)
		);
		handler.catch(() => {});
		if (checks) {
			// What the code waits for before it goes to the frame.
			const sendable = Promise.all([verified, handler]);
			sendable.catch(() => {});
			checks.push(sendable);
		}
		let preview: Record<string, unknown> | undefined;
		let proxied: ProxiedProviders | undefined;
		const dialogListeners = new Set<() => void>();
		const onCall: RealmCallHandler = (member, args, from) => {
			if (member.startsWith('modal.')) for (const listener of [...dialogListeners]) listener();
			if (member === 'metadata.readFile' || member === 'metadata.readTextFile') return metadataRead(id, member, args[0]);
			if (member === 'preview.session') {
				// A frame drawing a file reaches the session the plug-in's own frame keeps for it.
				const [sessionId, name, given] = args;
				if (!realm) return Promise.reject(new Error('Plugin is not active'));
				return realm.channel.request('sessionCall', { sessionId, member: name, args: Array.isArray(given) ? given : [] });
			}
			if (member === 'preview.sessionEditor') {
				// Only the frame that keeps the plug-in's sessions reports their editor state.
				if (!realm || from !== realm.channel) return Promise.reject(new Error('Preview session state comes from the plugin frame only'));
				proxied?.sessionEditor(args[0], args[1]);
				return Promise.resolve(null);
			}
			if (member === 'preview.getMetadata' || member === 'preview.openFullscreen' || member === 'preview.navigateTo') {
				if (!api) return Promise.reject(new Error('Plugin is not active'));
				preview ??= this.#host.previewAPI?.(id, api);
				const run = preview?.[member.slice('preview.'.length)];
				if (typeof run !== 'function') return Promise.reject(new Error(`Unknown plugin API member: ${member}`));
				return Promise.resolve(run(...args));
			}
			return handler.then((calls) => calls.call(member, args, from));
		};
		const allowed = this.#host.framesAllowed?.();
		const opening = openRealmFrame(
			realmHost(),
			Promise.all([verified, allowed, handler]).then(([v]) => v.checkedBytes ?? v.mainJs),
			onCall,
			{ styles: verified.then((v) => v.styles), hidden: true, title: id, appSettings: this.#host.appSettings }
		);
		opening.catch(() => {});
		// A failed check keeps its own diagnostic.
		const { mainJs, styles } = await verified;
		// Asked once the code is checked: what the built-ins still load runs while the frame imports it.
		const registration = this.#host.registrationAllowed?.();
		registration?.catch(() => {});
		if (manifest.icons?.length) this.#host.preloadIcons?.(manifest.icons);
		try {
			realm = await opening;
		} catch (err) {
			if (err instanceof Error && (err as { code?: string }).code) throw err;
			throw new PluginDiagnosticError('PLUGIN_MODULE_LOAD_FAILED', 'loaded', `Plugin module import failed: ${message(err)}`);
		}
		try {
			// Both loaded before the code went to the frame.
			const [{ createExternalPluginAPI }, calls] = await Promise.all([apiModule, handler]);
			const definition = this.#checkDefinition(realm, manifest);
			await registration;
			// Every built-in plug-in is registered by now.
			this.#refuseReservedId(id);
			const database = frameDatabaseSchema(realm.definition.database, (tx, from, to) =>
				calls.inFrame(tx, (handle, frame) => frame.request('migrate', { from, to, tx: handle }))
			);
			const settings = realm.definition.settings as QuorexPlugin['settings'];
			api = createExternalPluginAPI(
				id,
				manifest.permissions,
				{
					...this.#host.windowApi?.(),
					invoke: this.#host.invoke,
					invokePlugin: this.#host.invokePlugin,
					settings: this.#host.settings,
					events: this.#host.events,
					...(this.#host.appSettings ? { appSettings: this.#host.appSettings } : {}),
					clipboard: this.#host.clipboard,
					fetch: this.#host.fetch,
					origin: this.#host.origin,
					quorexHome: this.#host.quorexHome
				},
				database
			);
			const plugin: QuorexPlugin = {
				id,
				name: manifest.name,
				version: manifest.version,
				settings,
				database,
				providers: (proxied = proxyProviders({
					realm,
					pluginId: id,
					code: mainJs,
					styles,
					onCall,
					invalidateMetadata: this.#host.invalidateMetadata,
					appSettings: this.#host.appSettings,
					onDialog: (listener) => {
						dialogListeners.add(listener);
						return () => dialogListeners.delete(listener);
					},
					reportFailure: (error, label) => {
						const text = (error instanceof Error ? error.message : String(error ?? '')).trim() || `${label} failed`;
						void (api?.notify as { error?(m: string): unknown } | undefined)?.error?.(text);
					}
				})).providers,
				onActivate: () => realm.channel.request('activate').then(() => undefined),
				onDeactivate: () => realm.channel.request('deactivate').then(() => undefined),
				// The state a release or reload hands on comes from the old frame and goes whole to the new one.
				onBeforeReload: () =>
					realm.channel.request<{ kept: boolean; state?: unknown }>('beforeReload').then((answer) => (answer?.kept ? answer.state : undefined)),
				onAfterReload: (state) => realm.channel.request('afterReload', {}, { state }).then(() => undefined)
			};
			const runtime = definition.usesComponents
				? frameSurfaceRuntime({ code: mainJs, styles, onCall, appSettings: this.#host.appSettings }, () => undefined)
				: undefined;
			this.#host.manager.register(plugin, api, runtime);
			try {
				await this.#host.manager.activate(id);
			} catch (err) {
				if (this.#host.manager.hasPlugin(id) && !this.#host.manager.isActive(id)) this.#host.manager.unregister(id);
				if (err instanceof PluginDiagnosticError) throw err;
				throw new PluginDiagnosticError('PLUGIN_ACTIVATION_FAILED', 'activated', `Plugin activation failed: ${message(err)}`);
			}
			this.#running.set(id, { realm, api: api! });
		} catch (err) {
			realm.dispose();
			throw err;
		}
	}

	/**
	 * The code and sheet that may run: the checked files when the install recorded them; read once.
	 * `checkedBytes`: the code's bytes the check was taken over, for the frame to run.
	 */
	async #verifiedCode(id: string, manifest: PluginManifest): Promise<{ mainJs: string; styles: string; checkedBytes?: Uint8Array<ArrayBuffer> }> {
		let mainJs: string | undefined;
		let checkedBytes: Uint8Array<ArrayBuffer> | undefined;
		let styles: string | undefined;
		const meta = this.#trust.installMeta[id];
		const checked = this.checkedFiles(id) ?? null;
		// A checked plug-in's sheet is its checked one, so a sheet added after install is never applied;
		// an unchecked plug-in's sheet is read alongside its code.
		const unchecked = checked ? null : this.#readFile(id, 'styles.css').catch(() => '');
		if (checked) {
			// The manifest text this row was parsed from is the one checked: it is not read again.
			const kept = this.#manifestTexts.get(id);
			const early = this.#prefetched.get(id);
			this.#prefetched.delete(id);
			// Its theme folders are listed while its files are read.
			const listed = early?.themes ?? this.#themeFileNames(id);
			listed.catch(() => {});
			const files = await Promise.all(
				checked.map(async (filename) => ({
					filename,
					content:
						filename === 'manifest.json' && kept !== undefined
							? kept
							: filename === 'main.js' && early
								? await early.code
								: await this.#readFile(id, filename)
				}))
			);
			// A theme the approval did not cover counts as a change too.
			const themes = await listed;
			const uncovered = themes.some((name) => !checked.includes(name));
			const candidate = uncovered ? null : await checkCandidate(files);
			if (!candidate || candidate.checksum !== meta!.candidateChecksum) {
				// A changed plug-in waits for the person to approve it as it now stands.
				this.#changed.add(id);
				const row = this.installedPlugins.get(id);
				if (row) this.installedPlugins.set(id, { ...row, needsPermissionReview: true });
				throw new PluginDiagnosticError(
					'PLUGIN_PERMISSION_REVIEW_REQUIRED',
					'enabled',
					`The plugin's files changed since they were approved; review it again before activation (${id}).`
				);
			}
			this.#verified.set(id, new Map(files.map((f) => [f.filename, f.content])));
			const main = files.findIndex((f) => f.filename === 'main.js');
			if (main >= 0) [mainJs, checkedBytes] = [files[main].content, candidate.bytes[main]];
			styles = files.find((f) => f.filename === 'styles.css')?.content ?? '';
		}
		if (this.#needsReview(id, manifest))
			throw new PluginDiagnosticError('PLUGIN_PERMISSION_REVIEW_REQUIRED', 'enabled', `Permission review is required before activation (${id}).`);
		this.#refuseReservedId(id);
		mainJs ??= await this.#readFile(id, 'main.js');
		styles ??= (await unchecked) ?? '';
		if (styles) validatePluginStyles(styles);
		return { mainJs, styles, checkedBytes };
	}

	#refuseReservedId(id: string): void {
		if (this.#host.isBuiltin(id) || id.startsWith('quorex.'))
			throw new Error(`Plugin id "${id}" is reserved or conflicts with a built-in plugin. Community plugins cannot reuse built-in ids or the "quorex." prefix.`);
	}

	#checkDefinition(realm: RealmFrame, manifest: PluginManifest): { usesComponents: boolean } {
		const bad = (text: string) => new PluginDiagnosticError('PLUGIN_DEFINITION_INVALID', 'loaded', text);
		const def = realm.definition;
		const seen = new Set<string>();
		const types = ['preview', 'metadata', 'view', 'module', 'command'];
		def.providers.forEach((p, i) => {
			if (!p || typeof p.id !== 'string' || typeof p.name !== 'string' || !types.includes(p.type))
				throw bad(`providers[${i}] has an invalid public provider shape`);
			if (seen.has(p.id)) throw bad(`Duplicate provider id "${p.id}"`);
			seen.add(p.id);
		});
		// A snippet draws into the host's own page, which a frame's code never reaches.
		for (const p of def.providers)
			for (const c of (p.commands ?? []) as { id: string; renderSnippet?: boolean }[])
				if (c.renderSnippet) throw bad(`Command "${c.id}" uses renderSnippet, which community plugins cannot use`);
		const identity = validateIdentityProjections(manifestIdentity(manifest), [
			{ source: 'exportedDefinition', id: String(def.id), version: String(def.version) }
		]).errors;
		if (identity.length) throw bad(`Plugin identity mismatch: ${identity.join('; ')}`);
		const drawn = (p: RealmFrame['definition']['providers'][number] & { surface?: boolean; thumbnail?: boolean; toolbar?: boolean }) =>
			p.component === true || p.surface === true || p.thumbnail === true || p.toolbar === true;
		const usesComponents = def.providers.some(drawn);
		if (usesComponents && !def.hasRuntime) throw bad('Component contributions require named "mount" and "unmount" exports');
		return { usesComponents };
	}

	async #deactivateInstalled(id: string): Promise<void> {
		const manager = this.#host.manager;
		let failure: unknown = null;
		if (manager.isActive(id)) await manager.deactivate(id).catch((err) => (failure = err));
		if (manager.hasPlugin(id)) manager.unregister(id);
		this.#running.get(id)?.realm.dispose();
		this.#running.delete(id);
		this.#verified.delete(id);
		if (failure) throw failure;
	}

	// Stored state

	#needsReview(id: string, manifest: PluginManifest): boolean {
		const approved = this.#trust.approvedPermissions[id];
		return this.#changed.has(id) || approved === undefined || permissionSetsDiffer(manifest.permissions, approved);
	}

	async #readTrust(): Promise<void> {
		try {
			const state = await this.#host.invoke<Partial<PluginTrustStateWire>>('get_plugin_trust_state_cmd');
			this.#trust = trustFrom(state);
			this.trustReadFailed = false;
		} catch {
			this.#trust = emptyTrust();
			this.trustReadFailed = true;
		}
	}

	/** Re-reads the stored trust state, changes only this plug-in's entries and saves it. */
	async #saveTrust(change: (state: PluginTrustStateWire) => void): Promise<void> {
		const stored = await this.#host.invoke<Partial<PluginTrustStateWire>>('get_plugin_trust_state_cmd').catch((err) => {
			this.trustReadFailed = true;
			throw new Error(`The plugin trust state could not be read; nothing is saved over it (${message(err)}).`);
		});
		const next = trustFrom(stored);
		change(next);
		await this.#host.invoke('set_plugin_trust_state_cmd', { state: next });
		this.#trust = next;
		this.trustReadFailed = false;
	}

	async #readRow(id: string, keepOld: boolean): Promise<InstalledPlugin | null> {
		let text: string;
		try {
			text = await this.#host.invoke<string>('read_plugin_manifest_cmd', { pluginId: id });
		} catch {
			return keepOld ? (this.installedPlugins.get(id) ?? null) : null;
		}
		return this.#rowFromText(id, text, keepOld);
	}

	#rowFromText(id: string, text: string, keepOld: boolean): InstalledPlugin | null {
		const { manifest } = parseManifest(text);
		if (!manifest) return keepOld ? (this.installedPlugins.get(id) ?? null) : null;
		this.#manifestTexts.set(id, text);
		const meta = this.#trust.installMeta[id];
		const old = this.installedPlugins.get(id);
		return {
			manifest,
			enabled: this.enabledPlugins.has(id),
			installedAt: meta?.installedAt ?? old?.installedAt ?? now(),
			updatedAt: meta?.updatedAt ?? old?.updatedAt,
			sourceRepo: meta?.sourceRepo ?? old?.sourceRepo,
			lastReleaseUrl: meta?.lastReleaseUrl ?? old?.lastReleaseUrl,
			needsPermissionReview: this.#needsReview(id, manifest),
			unverified: !meta?.candidateChecksum,
			hasApproval: this.#trust.approvedPermissions[id] !== undefined
		};
	}

	async #refreshRow(id: string): Promise<void> {
		const row = await this.#readRow(id, true).catch(() => null);
		if (row) this.installedPlugins.set(id, row);
	}

	async #rollbackInstall(id: string): Promise<void> {
		await this.#host.invoke('rollback_plugin_install_cmd', { pluginId: id });
		if (this.#previousMeta.has(id)) {
			const previous = this.#previousMeta.get(id);
			this.#previousMeta.delete(id);
			await this.#saveTrust((t) => {
				if (previous) t.installMeta[id] = previous;
				else delete t.installMeta[id];
			});
		}
	}

	async #finalizeInstall(id: string): Promise<void> {
		this.#previousMeta.delete(id);
		await this.#host.invoke('finalize_plugin_install_cmd', { pluginId: id }).catch(() => {});
	}

	#recordFailure(id: string, err: unknown, code: PluginDiagnosticCode, stage: PluginRuntimeStage) {
		const diagnostic = pluginDiagnosticFromError(err, code, stage);
		this.activationErrors.set(id, diagnostic.message);
		this.diagnostics.set(id, diagnostic);
	}

	#clearFailure(id: string) {
		this.activationErrors.delete(id);
		this.diagnostics.delete(id);
	}
}
