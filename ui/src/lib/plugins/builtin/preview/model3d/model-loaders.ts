// Loading a model file with three's loader for its format.
import * as THREE from 'three';
import dracoWrapperUrl from 'draco3dgltf/draco_decoder_gltf_nodejs.js?url';
import dracoWasmUrl from 'draco3dgltf/draco_decoder_gltf.wasm?url';
import { objHasNormals, smoothNormals } from './model-framing';
import { MODEL3D_EXTENSIONS, modelBasePath, modelExtension, rewriteModelUrl } from './model-urls';

export interface LoadedModel {
	object: THREE.Object3D;
	clips: THREE.AnimationClip[];
}

// The Draco decoder (1.5.6, glTF build) is served from the interface's own assets and fetched
// only when a compressed mesh is first decoded.
const dracoDecoderPaths = () => ({ js: new URL(dracoWrapperUrl, document.baseURI).href, wasm: new URL(dracoWasmUrl, document.baseURI).href });

function manager(base: string): THREE.LoadingManager {
	const m = new THREE.LoadingManager();
	m.setURLModifier((url) => rewriteModelUrl(url, base));
	return m;
}

function defaultMaterial(): THREE.MeshStandardMaterial {
	return new THREE.MeshStandardMaterial({ color: 0x808080, metalness: 0.3, roughness: 0.6, flatShading: false });
}

function meshOf(geometry: THREE.BufferGeometry): THREE.Mesh {
	geometry.computeVertexNormals();
	const mesh = new THREE.Mesh(geometry, defaultMaterial());
	mesh.castShadow = true;
	mesh.receiveShadow = true;
	return mesh;
}

export async function loadModel(url: string, fileName: string): Promise<LoadedModel> {
	const ext = modelExtension(fileName);
	if (!MODEL3D_EXTENSIONS.includes(ext)) throw new Error(`Unsupported 3D model format: ${ext}`);
	const base = modelBasePath(url);
	const loading = manager(base);
	switch (ext) {
		case 'gltf':
		case 'glb': {
			const [{ GLTFLoader }, { DRACOLoader }] = await Promise.all([
				import('three/examples/jsm/loaders/GLTFLoader.js'),
				import('three/examples/jsm/loaders/DRACOLoader.js')
			]);
			// The decoder loads through its own manager: the model's manager refuses the app's asset URLs.
			const draco = new DRACOLoader().setDecoderPath(dracoDecoderPaths());
			const loader = new GLTFLoader(loading).setResourcePath(base).setDRACOLoader(draco);
			try {
				const gltf = await loader.loadAsync(url);
				return { object: gltf.scene, clips: gltf.animations ?? [] };
			} finally {
				draco.dispose();
			}
		}
		case 'obj': {
			const [{ OBJLoader }, { MTLLoader }] = await Promise.all([
				import('three/examples/jsm/loaders/OBJLoader.js'),
				import('three/examples/jsm/loaders/MTLLoader.js')
			]);
			const loader = new OBJLoader(loading);
			try {
				const materials = await new MTLLoader(loading).setResourcePath(base).loadAsync(url.replace(/\.obj$/i, '.mtl'));
				materials.preload();
				loader.setMaterials(materials);
			} catch {
				// no material library: the model loads without materials
			}
			const text = (await new THREE.FileLoader(loading).loadAsync(url)) as string;
			const object = loader.parse(text);
			if (!objHasNormals(text)) smoothNormals(object);
			return { object, clips: [] };
		}
		case 'stl': {
			const { STLLoader } = await import('three/examples/jsm/loaders/STLLoader.js');
			return { object: meshOf(await new STLLoader(loading).loadAsync(url)), clips: [] };
		}
		case 'ply': {
			const { PLYLoader } = await import('three/examples/jsm/loaders/PLYLoader.js');
			return { object: meshOf(await new PLYLoader(loading).loadAsync(url)), clips: [] };
		}
		case 'fbx': {
			const { FBXLoader } = await import('three/examples/jsm/loaders/FBXLoader.js');
			const object = await new FBXLoader(loading).setResourcePath(base).loadAsync(url);
			return { object, clips: object.animations ?? [] };
		}
		case 'dae': {
			const { ColladaLoader } = await import('three/examples/jsm/loaders/ColladaLoader.js');
			const collada = await new ColladaLoader(loading).setResourcePath(base).loadAsync(url);
			if (!collada?.scene) throw new Error('Failed to load Collada model');
			return { object: collada.scene, clips: collada.scene.animations ?? [] };
		}
		default: {
			const { TDSLoader } = await import('three/examples/jsm/loaders/TDSLoader.js');
			return { object: await new TDSLoader(loading).setResourcePath(base).loadAsync(url), clips: [] };
		}
	}
}

/** Centres the object at the origin and scales its largest side to the target size. */
export function normalizeObject(object: THREE.Object3D, target = 2): THREE.Vector3 {
	const box = new THREE.Box3().setFromObject(object);
	const size = box.getSize(new THREE.Vector3());
	const centre = box.getCenter(new THREE.Vector3());
	const largest = Math.max(size.x, size.y, size.z);
	object.position.sub(centre);
	if (largest > 0) {
		const wrapper = object;
		const factor = target / largest;
		wrapper.scale.multiplyScalar(factor);
		wrapper.position.multiplyScalar(factor);
	}
	return size;
}
